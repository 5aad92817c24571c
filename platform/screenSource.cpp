#include "platform/screenSource.h"

#include <QByteArray>

namespace screenSource {

std::unique_ptr<ScreenSource> forSession() {
    const QByteArray forced = qgetenv("VELDRA_SCREEN_SOURCE");
    if (forced == "portal")
        return makePortalSource();
    if (forced == "x11")
        return makeX11Source();
    // Under XWayland Qt runs on xcb, yet the root window there holds no
    // content: only the session tells which source sees the screen.
    const bool wayland =
        qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return wayland ? makePortalSource() : makeX11Source();
}

} // namespace screenSource
