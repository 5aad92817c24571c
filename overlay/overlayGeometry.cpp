#include "overlay/overlayGeometry.h"

#include <algorithm>

namespace overlay {

OverlayGeometry placeOverlay(const QRect& region, int boxHeight, const QSize& bar,
                             const QRect& screen, bool fullScreen) {
    QRect box = region;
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
