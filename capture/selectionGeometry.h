#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace capture {

// One screen on the frozen desktop picture: its place and its size in the
// picture's pixels ("device pixels" below), and the scale Qt applies to
// windows on it. Qt's xcb platform reports a screen's top-left in device
// pixels but its size in logical pixels, so a united logical geometry is
// wrong with mixed scales; everything here stays in device pixels.
//
// On X11 the picture's pixels are every screen's own. A compositor composes
// its picture at its highest scale, so a screen of a lower scale appears
// enlarged: `unit` picture pixels make one of its own pixels (2 for a
// scale-1 screen beside a scale-2 one).
struct ScreenMap {
    QPoint origin; // device pixels, desktop coordinates
    QSize size;    // device pixels
    qreal ratio = 1.0;
    qreal unit = 1.0;

    QRect deviceRect() const { return QRect(origin, size); }
    // A position local to a window covering this screen (logical pixels) to
    // the device pixel it falls on. Also right for positions outside the
    // screen, as a drag held by this window reports them.
    QPoint toDevice(const QPointF& local) const;
    // A desktop rectangle in device pixels to this screen's window coordinates.
    QRectF toLocal(const QRect& device) const;
    QPointF toLocal(const QPoint& device) const;
    // A device pixel to the whole logical position Qt reports for it.
    QPoint toLogicalPoint(const QPoint& device) const;
    // The side of the square of picture pixels that makes one of the
    // screen's own pixels: `unit` when it is a whole number, else 1 (a
    // fractional enlargement has no such squares).
    int cell() const;
};

// The smallest rectangle holding every screen.
QRect desktopBounds(const QList<ScreenMap>& screens);

// Picture pixels per pixel of the picture that a selection yields: the
// smallest unit among the screens it touches, so a selection on a lower-scale
// screen comes back at that screen's own pixels, and one that crosses into a
// higher-scale screen keeps every pixel of that screen (the other part stays
// enlarged as the compositor drew it). 1 on X11.
qreal outputUnit(const QRect& selection, const QList<ScreenMap>& screens);
// The size of that picture.
QSize outputSize(const QRect& selection, const QList<ScreenMap>& screens);

// The selection rectangle in desktop device pixels. A drag spans it from the
// pixel pressed on (anchor) to the pixel under the pointer (corner), both
// included, so a drag can reach the desktop's last row and column. A press
// that moves less than `dragThreshold` logical pixels selects nothing. During a drag the keyboard
// moves the whole selection or resizes it by one pixel; the pointer then keeps that offset. On a
// screen whose own pixels are squares of picture pixels (its cell), the ends take whole squares and
// the keys step by whole squares, so the selection always covers whole pixels of that screen.
class SelectionGeometry {
public:
    static constexpr qreal dragThreshold = 4;

    explicit SelectionGeometry(const QRect& bounds, const QList<ScreenMap>& screens = {});

    const QRect& bounds() const { return m_bounds; }
    bool isDragging() const { return m_dragging; }
    QRect selection() const;
    bool isEmpty() const { return selection().isEmpty(); }

    void press(const QPoint& device);
    void drag(const QPoint& device);
    void release(const QPoint& device);

    // Moves the selection by (dx, dy) pixels, kept inside the bounds.
    void move(int dx, int dy);
    // Moves the right edge by dx and the bottom edge by dy; never below one
    // pixel, never outside the bounds.
    void resize(int dx, int dy);

private:
    QPoint clamp(const QPoint& pixel) const;
    // The square of picture pixels that makes the screen's own pixel at `p`.
    QRect cellAt(const QPoint& p) const;
    // The cell side of the screen under `p`, one key step there.
    int stepAt(const QPoint& p) const;
    // Device pixels per logical pixel there.
    qreal ratioAt(const QPoint& p) const;
    QRect spanned() const;

    QRect m_bounds;
    QList<ScreenMap> m_screens;
    QPoint m_anchor;
    QPoint m_corner;
    QPoint m_cornerOffset; // what the keyboard added to the pointer
    bool m_dragging = false;
    bool m_started = false;
    bool m_moved = false;
};

} // namespace capture
