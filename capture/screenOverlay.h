#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "capture/selectionGeometry.h"

namespace capture {

class CaptureSession;

// A frameless window over one screen: the frozen desktop dimmed, the
// selection in full brightness with its frame and size, and a magnifier at
// the pointer. It paints in device pixels and hands input to the session.
class ScreenOverlay : public QWidget {
    Q_DISABLE_COPY(ScreenOverlay)

public:
    ScreenOverlay(CaptureSession& session, const ScreenMap& screen);

    const ScreenMap& screenMap() const { return m_screen; }
    // Repaints what the last change of selection or pointer touched.
    void refresh();
    // Whether a frame has gone to the display server: a Wayland compositor
    // shows a window only once it has one.
    bool hasPainted() const { return m_hasPainted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintSelection(QPainter& painter, const QRect& selection);
    void paintSizeLabel(QPainter& painter, const QRect& selection);
    void paintHint(QPainter& painter);
    void paintMagnifier(QPainter& painter);
    QRegion decorations() const;

    CaptureSession& m_session;
    ScreenMap m_screen;
    QImage m_frozen; // this screen's part of the desktop, device pixels
    QImage m_dimmed;
    QRegion m_painted; // the decorations as last painted
    bool m_hasPainted = false;
};

} // namespace capture
