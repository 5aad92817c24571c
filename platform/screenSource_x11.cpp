#include "platform/screenSource.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace screenSource {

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
// Qt keeps a screen's top-left in device pixels.
QImage grabScreens(const QRect& bounds) {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return QImage();
    QImage desktop(bounds.size(), QImage::Format_RGB32);
    desktop.fill(Qt::black);
    QPainter painter(&desktop);
    for (QScreen* screen : primary->virtualSiblings()) {
        QImage shot = screen->grabWindow(0).toImage();
        if (shot.isNull())
            return QImage();
        shot.setDevicePixelRatio(1.0);
        painter.drawImage(screen->geometry().topLeft() - bounds.topLeft(), shot);
    }
    return desktop;
}

class X11Source : public ScreenSource {
public:
    void grab(const QRect& bounds, ShotDone done) override {
        Shot shot;
        shot.picture = grabRoot(bounds);
        if (shot.picture.isNull())
            shot.picture = grabScreens(bounds);
        if (shot.picture.isNull())
            shot.error = QString::fromUtf8("无法读取屏幕内容：X 服务器没有交出屏幕的图像。");
        done(shot);
    }
};

} // namespace

std::unique_ptr<ScreenSource> makeX11Source() {
    return std::make_unique<X11Source>();
}

} // namespace screenSource
