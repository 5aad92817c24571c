/*
 * Rectangle arithmetic for the overlay, in global coordinates until the last step makes box and
 * bar local to the window. atLeast enlarges a small region; placeOverlay arranges box, bar and
 * window around one. QRect's right() and bottom() are the last pixels inside, hence the steps of
 * 1.
 */
#include "overlay/overlayGeometry.h"

#include <algorithm>

namespace overlay {

QRect atLeast(const QRect& region, const QSize& least, const QRect& screen) {
    QRect out = region;
    out.setWidth(std::max(region.width(), least.width()));
    out.setHeight(std::max(region.height(), least.height()));
    if (out.right() > screen.right())
        out.moveRight(screen.right());
    if (out.bottom() > screen.bottom())
        out.moveBottom(screen.bottom());
    // Left and top come last, so they win when the rectangle is larger than the screen.
    if (out.left() < screen.left())
        out.moveLeft(screen.left());
    if (out.top() < screen.top())
        out.moveTop(screen.top());
    return out;
}

OverlayGeometry placeOverlay(const QRect& region, int boxHeight, const QSize& bar,
                             const QRect& screen, bool fullScreen) {
    QRect box = region;
    // With the screen's bottom() at 1079, a top of 1000, a region 40 high and 120 wanted, the box
    // gets 80.
    if (boxHeight > box.height())
        box.setHeight(
            std::min(boxHeight, std::max(region.height(), screen.bottom() + 1 - box.top())));

    QRect barRect(QPoint(box.left(), box.bottom() + 1), bar);
    if (barRect.bottom() > screen.bottom()) {
        barRect.moveBottom(box.top() - 1);
        if (barRect.top() < screen.top())
            barRect.moveBottom(box.bottom());
    }
    if (barRect.right() > screen.right())
        barRect.moveRight(screen.right());
    if (barRect.left() < screen.left())
        barRect.moveLeft(screen.left());

    const QRect window = fullScreen ? screen : (box | barRect);
    return {window, box.translated(-window.topLeft()), barRect.translated(-window.topLeft())};
}

} // namespace overlay
