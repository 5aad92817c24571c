#include "capture/desktopGrab.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace capture {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Reads the root window straight from the X server in its own coordinates,
// which are device pixels for every screen at once.
QImage grabRoot(const QRect& bounds) {
    if (!QX11Info::isPlatformX11())
        return QImage();
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_window_t root = static_cast<xcb_window_t>(QX11Info::appRootWindow());
    if (!connection || !root)
        return QImage();
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(bounds.x()),
                      static_cast<int16_t>(bounds.y()), static_cast<uint16_t>(bounds.width()),
                      static_cast<uint16_t>(bounds.height()), ~0u);
    std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> reply(
        xcb_get_image_reply(connection, cookie, nullptr));
    if (!reply || (reply->depth != 24 && reply->depth != 32))
        return QImage();
    const int bytes = xcb_get_image_data_length(reply.get());
    const qsizetype stride = qsizetype(bounds.width()) * 4;
    // 24- and 32-bit TrueColor roots use 32 bits per pixel, 0x00RRGGBB: the
    // layout of QImage::Format_RGB32 on this byte order.
    if (bytes < stride * bounds.height())
        return QImage();
    QImage view(xcb_get_image_data(reply.get()), bounds.width(), bounds.height(), int(stride),
                QImage::Format_RGB32);
    return view.copy();
}

// Qt's own per-screen grab, for a root that is not plain 32-bit TrueColor.
QImage grabScreens(const QRect& bounds, const QList<ScreenMap>& screens) {
    QImage desktop(bounds.size(), QImage::Format_RGB32);
    desktop.fill(Qt::black);
    QPainter painter(&desktop);
    const QList<QScreen*> qtScreens = desktopScreens();
    for (int i = 0; i < qtScreens.size() && i < screens.size(); ++i) {
        QImage shot = qtScreens.at(i)->grabWindow(0).toImage();
        shot.setDevicePixelRatio(1.0);
        painter.drawImage(screens.at(i).origin - bounds.topLeft(), shot);
    }
    return desktop;
}

} // namespace

QList<QScreen*> desktopScreens() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->virtualSiblings() : QList<QScreen*>();
}

QList<ScreenMap> currentScreens() {
    QList<ScreenMap> screens;
    for (QScreen* screen : desktopScreens()) {
        ScreenMap map;
        // Qt keeps a screen's top-left in device pixels and scales only its
        // size.
        map.ratio = screen->devicePixelRatio();
        map.origin = screen->geometry().topLeft();
        map.size = screen->geometry().size() * map.ratio;
        screens << map;
    }
    return screens;
}

QImage grabDesktop(const QRect& bounds, const QList<ScreenMap>& screens) {
    if (bounds.isEmpty())
        return QImage();
    QImage desktop = grabRoot(bounds);
    if (desktop.isNull())
        desktop = grabScreens(bounds, screens);
    return desktop;
}

} // namespace capture
