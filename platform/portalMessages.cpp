/*
 * Builds the Chinese messages for each way a portal screenshot can fail. Each function joins fixed
 * text with the details it is given, and the two failures that may come from a missing permission
 * also end with the same advice on granting it.
 */
#include "platform/portalMessages.h"

namespace screenSource::portalMessages {

namespace {

// Copies the characters, so the string does not point into this library's data as a QStringLiteral
// would.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Where a desktop keeps the screenshot permission of a program.
QString howToAllow() {
    return text("请在桌面的设置里允许 Veldra 截取屏幕（GNOME：“设置 → 应用 → "
                "Veldra”；KDE：“系统设置 → 应用程序权限”），然后再试一次。GNOME "
                "只为当前处于前台的程序弹出权限询问：请先点一下 Veldra 的主窗口再截图，"
                "并在询问中选择“允许”。");
}

} // namespace

QString noService(const QString& detail) {
    return text("无法截取屏幕：这个 Wayland 桌面没有提供截图服务"
                "（org.freedesktop.portal.Screenshot）。\n请安装 xdg-desktop-portal "
                "和与桌面相配的后端（GNOME：xdg-desktop-portal-gnome；KDE："
                "xdg-desktop-portal-kde；sway 等：xdg-desktop-portal-wlr 和 "
                "xdg-desktop-portal-gtk），然后重新登录。\n\n详情：") +
           detail;
}

QString cancelled() {
    return text("截图被取消：桌面的截图服务拒绝了这次请求，没有交出屏幕的图像。\n") + howToAllow();
}

QString failed(const QString& detail) {
    // An empty detail drops its heading too; a portal response code other than 0 and 1 arrives
    // here that way.
    return text("截图失败：桌面的截图服务没能截取屏幕。\n请确认截图服务的后端"
                "（xdg-desktop-portal-gnome、-kde 或 -wlr）已安装并能正常运行，然后再试一次。") +
           (detail.isEmpty() ? QString() : text("\n\n详情：") + detail);
}

// The caller rounds milliseconds up: a limit of 2500 shows as 3 seconds.
QString noAnswer(int seconds) {
    return text("截图失败：桌面的截图服务在 %1 秒内没有回答。\n"
                "如果桌面弹出了是否允许截图的询问，请选择“允许”；如果之前拒绝过，")
               .arg(seconds) +
           howToAllow();
}

QString notAFile(const QString& uri) {
    return text("截图失败：桌面的截图服务交回的不是本机上的文件，无法读取。\n地址：") + uri;
}

QString unreadable(const QString& path, const QString& cause) {
    // The cause is filled in before the path is appended, so a "%1" in a file name stays as it is.
    return text("截图失败：无法读取桌面截图服务保存的图片（%1）。\n文件：").arg(cause) + path;
}

QString stale(const QString& path) {
    return text("截图失败：桌面截图服务交回的是一张旧图片，不是现在的屏幕。\n文件：") + path;
}

QString wrongSize(int width, int height) {
    return text("截图失败：桌面截图服务交回的图片（%1 × %2）与屏幕的大小不符，"
                "无法对应到屏幕上的位置。")
        .arg(width)
        .arg(height);
}

} // namespace screenSource::portalMessages
