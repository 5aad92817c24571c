#include "platform/popupWatch.h"

#include "platform/errorTrap_x11.h"
#include "platform/keyTable_x11.h"
#include "platform/sessionKind.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QX11Info>

// Xlib first: the other X headers use its types.
#include <X11/Xlib.h>

#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <X11/Xproto.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// X reports the desktop in device pixels; Qt places a screen's logical
// rectangle at the screen's device offset.
QPoint logicalFromDevice(const QPoint& device) {
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QRect native(logical.topLeft(), logical.size() * ratio);
        if (native.contains(device))
            return logical.topLeft() + (device - logical.topLeft()) / ratio;
    }
    return device;
}

// Connections of its own, so that what it records and grabs is this watch's
// alone and ends with it. The RECORD extension reports each press with the
// place it was made, as it was made (asking for the pointer afterwards would
// miss a quick drag), and takes nothing from the window beneath.
class X11Watch : public popupWatch::Watch {
public:
    X11Watch()
        : Watch(sessionKind() == SessionKind::x11) {
        Display* qt = QX11Info::display();
        const char* name = qt ? DisplayString(qt) : nullptr;
        m_control = XOpenDisplay(name);
        if (!m_control)
            return;
        m_root = DefaultRootWindow(m_control);
        grabEscape();
        listen(m_control);
        m_data = XOpenDisplay(name);
        if (m_data && recordPresses())
            listen(m_data);
        drain();
    }

    ~X11Watch() override {
        if (m_context) {
            XRecordDisableContext(m_control, m_context);
            XRecordFreeContext(m_control, m_context);
        }
        // Released before the connection goes, so that the next popup's
        // grab (on a new connection) never meets this one.
        if (m_escape) {
            x11Keys::ErrorTrap trap(m_control);
            for (unsigned int lock : x11Keys::lockVariants)
                XUngrabKey(m_control, m_escape, lock, m_root);
        }
        if (m_control) {
            XSync(m_control, False);
            XCloseDisplay(m_control);
        }
        if (m_data)
            XCloseDisplay(m_data);
    }

private:
    void listen(Display* display) {
        auto* notifier =
            new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &X11Watch::drain);
    }

    bool recordPresses() {
        int major = 0, minor = 0;
        if (!XRecordQueryVersion(m_control, &major, &minor))
            return false;
        XRecordRange* range = XRecordAllocRange();
        if (!range)
            return false;
        range->device_events.first = ButtonPress;
        range->device_events.last = ButtonPress;
        XRecordClientSpec clients = XRecordAllClients;
        m_context = XRecordCreateContext(m_control, 0, &clients, 1, &range, 1);
        XFree(range);
        XSync(m_control, False);
        return m_context && XRecordEnableContextAsync(m_data, m_context, &X11Watch::intercept,
                                                      reinterpret_cast<XPointer>(this));
    }

    static void intercept(XPointer closure, XRecordInterceptData* record) {
        auto* self = reinterpret_cast<X11Watch*>(closure);
        if (record->category == XRecordFromServer && record->data_len * 4 >= sizeof(xEvent) &&
            (record->data[0] & 0x7f) == ButtonPress) {
            // Wire layout of a button event: the button at 1, the place on
            // the root window at 20 and 22.
            const int button = record->data[1];
            std::int16_t x = 0, y = 0;
            std::memcpy(&x, record->data + 20, sizeof x);
            std::memcpy(&y, record->data + 22, sizeof y);
            if (button < 4 || button > 7) // 4 to 7 turn the wheel
                self->m_presses.emplace_back(x, y);
        }
        XRecordFreeData(record);
    }

    void grabEscape() {
        m_escape = XKeysymToKeycode(m_control, XK_Escape);
        if (!m_escape)
            return;
        XSync(m_control, False);
        x11Keys::ErrorTrap trap(m_control);
        for (unsigned int lock : x11Keys::lockVariants)
            XGrabKey(m_control, m_escape, lock, m_root, False, GrabModeAsync, GrabModeAsync);
        XSync(m_control, False);
        if (trap.failed()) // another program holds Esc: clicks still close
            m_escape = 0;
    }

    // Signals go out once Xlib is done: a popup may end this watch from one.
    void drain() {
        bool escape = false;
        while (XPending(m_control)) {
            XEvent event;
            XNextEvent(m_control, &event);
            escape = escape || (event.type == KeyPress && event.xkey.keycode == m_escape);
        }
        if (m_context)
            XRecordProcessReplies(m_data);
        std::vector<QPoint> presses;
        presses.swap(m_presses);
        const QPointer<X11Watch> alive(this);
        for (const QPoint& press : presses) {
            emit pressed(logicalFromDevice(press));
            if (!alive)
                return;
        }
        if (escape)
            emit escapePressed();
    }

    Display* m_control = nullptr;
    Display* m_data = nullptr;
    Window m_root = 0;
    XRecordContext m_context = 0;
    unsigned int m_escape = 0;
    std::vector<QPoint> m_presses;
};

} // namespace

std::unique_ptr<popupWatch::Watch> makeX11PopupWatch() {
    return std::make_unique<X11Watch>();
}
