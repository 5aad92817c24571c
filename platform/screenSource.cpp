/*
 * Picks the capture source on each call: the environment override first, then the session kind.
 */
#include "platform/screenSource.h"

#include "platform/sessionKind.h"

#include <QByteArray>

namespace screenSource {

std::unique_ptr<ScreenSource> forSession() {
    const QByteArray forced = qgetenv("VELDRA_SCREEN_SOURCE");
    if (forced == "portal")
        return makePortalSource();
    if (forced == "x11")
        return makeX11Source();
    // Reached for an unset override and for any value other than the two exact spellings.
    return sessionKind() == SessionKind::wayland ? makePortalSource() : makeX11Source();
}

} // namespace screenSource
