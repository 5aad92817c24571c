#include "platform/clipboardSource.h"

#include "core/operation.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// A connection of its own, so that the read never waits for the GUI thread
// (which may itself be the owner's peer) and Qt's fixed 5 s never applies.
namespace clipboardSource {

namespace {

using Clock = std::chrono::steady_clock;

struct Freed {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Freed>;

struct Link {
    xcb_connection_t* c = nullptr;
    ~Link() {
        if (c)
            xcb_disconnect(c);
    }
};

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class Reader {
public:
    Reader(xcb_connection_t* c, xcb_window_t window, int limitMs)
        : m_c(c)
        , m_window(window)
        , m_limit(limitMs) {
        m_clipboard = intern(c, "CLIPBOARD");
        m_property = intern(c, "VELDRA_CLIPBOARD");
        m_incr = intern(c, "INCR");
        restart();
    }

    // Each answer from the owner gives it the whole limit again: a long
    // transfer that progresses is never cut.
    void restart() { m_deadline = Clock::now() + m_limit; }

    // The next event `wanted` accepts, or null at the deadline or when the
    // connection broke.
    template <class Wanted>
    Owned<xcb_generic_event_t> waitFor(Wanted wanted) {
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(m_c)) {
                Owned<xcb_generic_event_t> event(raw);
                if (wanted(event.get()))
                    return event;
            }
            if (xcb_connection_has_error(m_c))
                return nullptr;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
            if (left.count() <= 0 || cancelled())
                return nullptr;
            // In slices, so that a quit meanwhile (which cancels the bound
            // operation) is not kept waiting for the owner.
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<long long>(left.count(), 100)));
        }
    }

    // Asks for `target`: false when the owner did not answer in time, else
    // `refused` says whether it declined.
    bool convert(xcb_atom_t target, bool* refused) {
        xcb_convert_selection(m_c, m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        const Owned<xcb_generic_event_t> event = waitFor([this](xcb_generic_event_t* e) {
            return (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                   reinterpret_cast<xcb_selection_notify_event_t*>(e)->requestor == m_window;
        });
        if (!event)
            return false;
        restart();
        *refused =
            reinterpret_cast<xcb_selection_notify_event_t*>(event.get())->property == XCB_ATOM_NONE;
        return true;
    }

    // Takes the property and deletes it (which, during an incremental
    // transfer, asks the owner for the next piece).
    Owned<xcb_get_property_reply_t> take(qint64 maximumBytes) {
        const uint32_t words = uint32_t(qMin<qint64>(maximumBytes / 4 + 1, UINT32_MAX / 4));
        return Owned<xcb_get_property_reply_t>(xcb_get_property_reply(
            m_c,
            xcb_get_property(m_c, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
            nullptr));
    }

    bool isIncremental(const xcb_get_property_reply_t& reply) const { return reply.type == m_incr; }

    // The next piece of an incremental transfer: false when the owner fell
    // silent.
    bool nextPiece() {
        const Owned<xcb_generic_event_t> event = waitFor([this](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            return p->window == m_window && p->atom == m_property &&
                   p->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!event)
            return false;
        restart();
        return true;
    }

    xcb_atom_t clipboard() const { return m_clipboard; }

    static bool cancelled() {
        const core::Operation* operation = core::currentOperation();
        return operation && operation->isCancelled();
    }

private:
    xcb_connection_t* m_c;
    xcb_window_t m_window;
    std::chrono::milliseconds m_limit;
    Clock::time_point m_deadline;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
};

QByteArray valueOf(const xcb_get_property_reply_t* reply) {
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
}

Offer silent() {
    Offer offer;
    offer.outcome = Offer::Outcome::silent;
    return offer;
}

Offer failed(const QString& problem) {
    Offer offer;
    offer.outcome = Offer::Outcome::failed;
    offer.problem = problem;
    return offer;
}

// The names of the targets the owner offers.
QStringList namesOf(xcb_connection_t* c, const xcb_get_property_reply_t* reply) {
    QStringList names;
    if (reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return names;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = qMin(xcb_get_property_value_length(reply) / 4, 4096);
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_atom_name(c, atoms[i]));
    for (const xcb_get_atom_name_cookie_t& cookie : cookies) {
        const Owned<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, cookie, nullptr));
        names << (name ? QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                             xcb_get_atom_name_name_length(name.get()))
                       : QString());
    }
    return names;
}

} // namespace

Offer fetchPicture(const QStringList& types, int limitMs, qint64 maximumBytes) {
    Link link;
    link.c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(link.c))
        return failed(QStringLiteral("无法连接显示服务器"));
    xcb_connection_t* c = link.c;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    Reader reader(c, window, limitMs);

    const Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, reader.clipboard()), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return Offer();

    bool refused = false;
    if (!reader.convert(intern(c, "TARGETS"), &refused))
        return silent();
    if (refused)
        return Offer();
    const Owned<xcb_get_property_reply_t> targets = reader.take(1 << 20);
    if (!targets)
        return failed(QStringLiteral("读不到剪贴板提供的格式"));
    const QStringList offered = namesOf(c, targets.get());
    QString type;
    for (const QString& wanted : types)
        if (offered.contains(wanted)) {
            type = wanted;
            break;
        }
    if (type.isEmpty())
        return Offer();

    if (!reader.convert(intern(c, type.toLatin1().constData()), &refused))
        return silent();
    if (refused)
        return Offer();
    Owned<xcb_get_property_reply_t> reply = reader.take(maximumBytes);
    if (!reply)
        return failed(QStringLiteral("读不到剪贴板图片"));
    Offer offer;
    offer.type = type;
    offer.outcome = Offer::Outcome::picture;
    const auto tooLarge = [&] {
        Offer large;
        large.outcome = Offer::Outcome::tooLarge;
        large.type = type;
        return large;
    };
    if (!reader.isIncremental(*reply)) {
        if (reply->bytes_after > 0)
            return tooLarge();
        offer.bytes = valueOf(reply.get());
        return offer;
    }
    for (;;) {
        if (!reader.nextPiece())
            return silent();
        reply = reader.take(maximumBytes);
        if (!reply)
            return failed(QStringLiteral("剪贴板图片的传送中断了"));
        const int length = xcb_get_property_value_length(reply.get());
        if (length == 0)
            return offer;
        if (offer.bytes.size() + qint64(length) > maximumBytes || reply->bytes_after > 0)
            return tooLarge();
        offer.bytes += valueOf(reply.get());
    }
}

} // namespace clipboardSource
