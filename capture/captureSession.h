#pragma once

#include <QEventLoop>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <memory>
#include <vector>

#include "capture/nativePointer.h"
#include "capture/selectionGeometry.h"

class QKeyEvent;
class QMouseEvent;
namespace screenSource {
class ScreenSource;
}

namespace capture {

class ScreenOverlay;
struct Desktop;

// One run of the region dialog: freezes the desktop, covers every screen with
// an overlay, follows the drag and, on accept, puts the chosen device pixels
// on the clipboard. Everything it creates is gone when it is destroyed, which
// the library's unloading relies on.
class CaptureSession : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(CaptureSession)

public:
    enum Outcome { Failed = -1, Cancelled = 0, Accepted = 1 };

    CaptureSession();
    ~CaptureSession() override;

    // Blocks in a local event loop until the user accepts or cancels: the
    // dialog's own, as ShowDlg's contract has it.
    Outcome run();

    const QImage& desktop() const { return m_desktop; }
    const QRect& desktopRect() const { return m_bounds; }
    const SelectionGeometry& geometry() const { return m_geometry; }
    const QList<ScreenMap>& screens() const { return m_screens; }
    QPoint pointer() const { return m_pointer; }
    bool hasPointer() const { return m_hasPointer; }

    // The desktop device pixel of a mouse event in a window over `screen`.
    QPoint locate(NativePointer::Kind kind, const ScreenMap& screen, const QMouseEvent* event);

    // Input from the overlays, in desktop device pixels.
    void pointerPressed(const QPoint& device, Qt::MouseButton button);
    void pointerMoved(const QPoint& device);
    void pointerReleased(const QPoint& device, Qt::MouseButton button);
    void keyPressed(QKeyEvent* event);

private slots:
    void screensChanged();

private:
    // The desktop's picture has come: the overlays go up.
    void open(const Desktop& desktop);
    void grabKeyboardSoon();
    void finish(Outcome outcome);
    void refresh();

    QList<ScreenMap> m_screens;
    QRect m_bounds;
    QImage m_desktop;
    SelectionGeometry m_geometry;
    std::vector<std::unique_ptr<ScreenOverlay>> m_overlays;
    std::unique_ptr<NativePointer> m_native;
    std::unique_ptr<screenSource::ScreenSource> m_source;
    QEventLoop m_loop;
    QTimer m_grabRetry;
    QPoint m_pointer;
    bool m_hasPointer = false;
    int m_grabAttempts = 0;
    Outcome m_outcome = Cancelled;
    bool m_finished = false;
    bool m_wayland = false;
    bool m_paintedBefore = false;
};

} // namespace capture
