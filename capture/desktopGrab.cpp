#include "capture/desktopGrab.h"

#include "platform/screenSource.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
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

// Picture pixels per pixel of the screen's own: the output that covers most
// of the screen tells how many it has.
qreal unitOf(const QRect& native, double scale, const QList<screenSource::Output>& outputs) {
    qint64 best = 0;
    qreal unit = 1.0;
    for (const screenSource::Output& output : outputs) {
        const QRect common = output.area & native;
        const qint64 area = qint64(common.width()) * common.height();
        if (area > best && area * 2 > qint64(native.width()) * native.height() &&
            output.pixels.width() > 0) {
            best = area;
            unit = native.width() * scale / output.pixels.width();
        }
    }
    // Measured sizes are whole pixels: a unit a hair from a whole number is one.
    if (std::abs(unit - std::round(unit)) < 0.005)
        unit = std::round(unit);
    // Never below one: a picture with fewer pixels than the screen has no
    // finer pixels to bring back.
    return std::max<qreal>(1.0, unit);
}

} // namespace

QList<QScreen*> desktopScreens() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->virtualSiblings() : QList<QScreen*>();
}

namespace {

QRect nativeDesktop(const QList<QScreen*>& screens) {
    QRect native;
    for (QScreen* screen : screens)
        native |= nativeRect(screen);
    return native;
}

// The shot of `native` mapped onto the screens as they are now.
Desktop mapped(const screenSource::Shot& shot, const QRect& native) {
    Desktop desktop;
    const QList<QScreen*> screens = desktopScreens();
    if (shot.picture.isNull()) {
        desktop.error = shot.error;
        return desktop;
    }
    // A screen came or went while the picture was on its way.
    if (nativeDesktop(screens) != native) {
        desktop.error = QString::fromUtf8("截图时屏幕发生了变化，请重试。");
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
        map.unit = unitOf(rect, scale, shot.outputs);
        desktop.screens << map;
    }
    return desktop;
}

} // namespace

void grabDesktop(screenSource::ScreenSource& source, std::function<void(const Desktop&)> done) {
    const QRect native = nativeDesktop(desktopScreens());
    if (native.isEmpty()) {
        done(Desktop());
        return;
    }
    source.grab(native, [native, done = std::move(done)](const screenSource::Shot& shot) {
        done(mapped(shot, native));
    });
}

} // namespace capture
