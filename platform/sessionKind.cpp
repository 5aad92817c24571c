/*
 * Tells the session kind from the environment, read afresh on each call; an empty WAYLAND_DISPLAY
 * counts as unset.
 */
#include "platform/sessionKind.h"

#include <QByteArray>

SessionKind sessionKind() {
    const bool wayland =
        qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return wayland ? SessionKind::wayland : SessionKind::x11;
}
