/*
 * Maps a rectangle from device pixels to Qt's logical coordinates. currentScreens describes each
 * screen in both systems, and toLogical picks one of those screens and scales by the ratio of its
 * two sizes. The list is built anew on each call, so it reflects the screens of that moment.
 */
#include "overlay/screenRegion.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace overlay {

QRect toLogical(const QRect& device, const QList<ScreenPlace>& screens) {
    const ScreenPlace* best = nullptr;
    qint64 bestArea = 0;
    for (const ScreenPlace& screen : screens) {
        const QRect common = screen.device & device;
        const qint64 area = qint64(common.width()) * common.height();
        // Screens that do not touch the rectangle have area 0 and are never chosen; on a tie the
        // earlier one stays.
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    // With no overlap there is no scale to apply, so the rectangle comes back unchanged.
    if (!best || best->device.isEmpty())
        return device;
    const double sx = double(best->logical.width()) / best->device.width();
    const double sy = double(best->logical.height()) / best->device.height();
    const QPoint offset = device.topLeft() - best->device.topLeft();
    const QPointF end = QPointF(offset.x() + device.width(), offset.y() + device.height());
    // Rounded outward to cover the whole device area: at a ratio of 2/3, offset 100 and width 100
    // run from 66 up to 134, 68 wide.
    const QPoint topLeft(int(std::floor(offset.x() * sx)), int(std::floor(offset.y() * sy)));
    const QPoint bottomRight(int(std::ceil(end.x() * sx)), int(std::ceil(end.y() * sy)));
    return QRect(topLeft, bottomRight - QPoint(1, 1)).translated(best->logical.topLeft());
}

QList<ScreenPlace> currentScreens() {
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    QScreen* primary = QGuiApplication::primaryScreen();
    const QList<QScreen*> screens = primary ? primary->virtualSiblings() : QList<QScreen*>();
    double scale = 1.0;
    // One scale, the largest ratio, serves all Wayland screens: with ratios 1 and 2, a screen at x
    // 1920 starts at device x 3840. Elsewhere it stays 1.
    if (wayland)
        for (QScreen* screen : screens)
            scale = std::max(scale, screen->devicePixelRatio());
    QList<ScreenPlace> places;
    for (QScreen* screen : screens) {
        const QRect logical = screen->geometry();
        // The platform's own pixels: logical ones on Wayland; on xcb the
        // top-left is already the root's, the size the scaled one.
        const QRect native =
            wayland ? logical
                    : QRect(logical.topLeft(), logical.size() * screen->devicePixelRatio());
        const QRect device(
            QPoint(int(std::lround(native.x() * scale)), int(std::lround(native.y() * scale))),
            native.size() * scale);
        places.append({logical, device});
    }
    return places;
}

} // namespace overlay
