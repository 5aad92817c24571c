#include "capture/desktopGrab.h"

#include "platform/screenSource.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace capture {

namespace {

// A screen in the Qt platform's own coordinates: X root pixels on xcb, where
// Qt keeps the top-left unscaled and scales only the size; the compositor's
// logical pixels on Wayland, which Qt reports as they are.
QRect nativeRect(QScreen* screen) {
    const QRect geometry = screen->geometry();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return geometry;
    return QRect(geometry.topLeft(), geometry.size() * screen->devicePixelRatio());
}

QPoint scaled(const QPoint& point, double scale) {
    return QPoint(int(std::lround(point.x() * scale)), int(std::lround(point.y() * scale)));
}

} // namespace

QList<QScreen*> desktopScreens() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->virtualSiblings() : QList<QScreen*>();
}

Desktop grabDesktop() {
    Desktop desktop;
    const QList<QScreen*> screens = desktopScreens();
    QRect native;
    for (QScreen* screen : screens)
        native |= nativeRect(screen);
    if (native.isEmpty())
        return desktop;
    screenSource::Shot shot = screenSource::forSession()->grab(native);
    if (shot.picture.isNull()) {
        desktop.error = shot.error;
        return desktop;
    }
    // Picture pixels per platform pixel: 1 for the X root; the largest
    // screen scale for a compositor's picture.
    const double scale = double(shot.picture.width()) / native.width();
    desktop.picture = shot.picture;
    desktop.bounds = QRect(scaled(native.topLeft(), scale), shot.picture.size());
    for (QScreen* screen : screens) {
        const QRect rect = nativeRect(screen);
        ScreenMap map;
        map.origin = scaled(rect.topLeft(), scale);
        map.size =
            (QRect(map.origin, scaled(rect.bottomRight() + QPoint(1, 1), scale) - QPoint(1, 1))
                 .intersected(desktop.bounds))
                .size();
        map.ratio = scale * rect.width() / screen->geometry().width();
        desktop.screens << map;
    }
    return desktop;
}

} // namespace capture
