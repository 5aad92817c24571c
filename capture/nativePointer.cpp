/*
 * Recovers the exact X root pixel behind a Qt mouse event, whose own position is in coarser
 * logical pixels. An event filter notes the kind and root position of pointer events before Qt
 * handles them, and devicePosition() later looks up the note that fits the Qt event. The filter
 * only watches: it returns false throughout, so Qt still gets every event. Where no note fits, as
 * on a platform without xcb events, the caller's estimate is used.
 */
#include "capture/nativePointer.h"

#include "capture/selectionGeometry.h"

#include <QCoreApplication>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace capture {

namespace {

// Bounds the queue, as events that are never looked up would otherwise pile up; the oldest go
// first.
constexpr size_t keptEvents = 256;

// XInput 2 device events on the wire as xcb hands them over (xcb inserts
// full_sequence after the first 32 bytes); positions are 16.16 fixed point.
struct XiDeviceEvent {
    uint8_t responseType;
    uint8_t extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t eventType;
    uint16_t deviceId;
    uint32_t time;
    uint32_t detail;
    uint32_t root;
    uint32_t event;
    uint32_t child;
    // The fields above fill exactly 32 bytes, so this one takes up the inserted number. Without it
    // rootX would read the wrong bytes.
    uint32_t fullSequence;
    // For example, 6586368 is 100.5 and becomes pixel 100.
    int32_t rootX;
    int32_t rootY;
};
constexpr uint16_t xiButtonPress = 4;
constexpr uint16_t xiButtonRelease = 5;
constexpr uint16_t xiMotion = 6;

// Returns -1 without X11 or the extension. The extension byte of an event can't equal that, so
// only core events are then noted.
int xinputOpcode() {
    if (!QX11Info::isPlatformX11())
        return -1;
    xcb_connection_t* connection = QX11Info::connection();
    const char name[] = "XInputExtension";
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, uint16_t(std::strlen(name)), name), nullptr);
    const int opcode = reply && reply->present ? reply->major_opcode : -1;
    // The reply belongs to the caller, and freeing null is harmless.
    std::free(reply);
    return opcode;
}

} // namespace

NativePointer::NativePointer()
    : m_xinputOpcode(xinputOpcode()) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

NativePointer::~NativePointer() {
    // The application may already be gone; if not, it must forget this filter before the object
    // dies.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool NativePointer::nativeEventFilter(const QByteArray& eventType, void* message, long*) {
    // The cast below holds only for this event type.
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    Seen seen{Motion, QPoint()};
    // The top bit marks events sent by another client and is not part of the type.
    switch (event->response_type & 0x7f) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY: {
        // Press, release and motion share this layout.
        const auto* core = static_cast<const xcb_button_press_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        seen.kind = type == XCB_BUTTON_PRESS     ? Press
                    : type == XCB_BUTTON_RELEASE ? Release
                                                 : Motion;
        seen.root = QPoint(core->root_x, core->root_y);
        break;
    }
    case XCB_GE_GENERIC: {
        const auto* xi = static_cast<const XiDeviceEvent*>(message);
        // Event numbers are private to each extension, so the owner is checked before eventType is
        // read.
        if (xi->extension != m_xinputOpcode)
            return false;
        if (xi->eventType == xiButtonPress)
            seen.kind = Press;
        else if (xi->eventType == xiButtonRelease)
            seen.kind = Release;
        else if (xi->eventType != xiMotion)
            return false;
        // Qt truncates the fixed-point position the same way.
        seen.root = QPoint(int(xi->rootX / 65536), int(xi->rootY / 65536));
        break;
    }
    default:
        return false;
    }
    m_seen.push_back(seen);
    if (m_seen.size() > keptEvents)
        m_seen.pop_front();
    return false;
}

QPoint NativePointer::devicePosition(Kind kind, const ScreenMap& screen, const QPoint& local,
                                     const QPoint& fallback) {
    // Searches oldest first, because several device pixels can share one logical point and Qt's
    // events follow in the same order.
    for (auto it = m_seen.begin(); it != m_seen.end(); ++it)
        if (it->kind == kind && screen.toLogicalPoint(it->root) == local) {
            const QPoint root = it->root;
            // Drops the match and everything older, so the next lookup can't go back in time. The
            // position is copied first, since this destroys the entry; a failed search erases
            // nothing.
            m_seen.erase(m_seen.begin(), it + 1);
            return root;
        }
    return fallback;
}

} // namespace capture
