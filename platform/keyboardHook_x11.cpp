#include "platform/keyboardHook.h"

#include "platform/keyTable_x11.h"

#include <QKeySequence>

// Xlib first: the other X headers use its types.
#include <X11/Xlib.h>

#include <X11/extensions/record.h>
#include <X11/XKBlib.h>
#include <X11/Xproto.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace keyboardHook {

// Two connections, as the RECORD extension wants: `data` is given over to the
// blocking XRecordEnableContext, `control` creates, disables and frees the
// context and looks up key symbols. Only the reading thread uses `data`;
// `control` is shared and used under `mutex` only.
struct Listener::Impl {
    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;

    std::mutex mutex;
    bool stopped = false;
    bool enabled = false;     // the server has started sending for the current read
    bool disableSent = false; // the current read has been asked to end
    std::optional<QString> found;
    const std::function<void()>* onListening = nullptr; // of the current read

    ~Impl() {
        if (context)
            XRecordFreeContext(control, context);
        if (data)
            XCloseDisplay(data);
        if (control)
            XCloseDisplay(control);
    }

    // With `mutex` held. A second disable of a context that is no longer
    // enabled would be a protocol error, hence the flag.
    void endRead() {
        if (disableSent)
            return;
        disableSent = true;
        XRecordDisableContext(control, context);
        XSync(control, False);
    }

    // With `mutex` held.
    QString combination(unsigned int keycode, unsigned int state) {
        const KeySym sym = XkbKeycodeToKeysym(control, static_cast<KeyCode>(keycode), 0, 0);
        if (sym == NoSymbol || x11Keys::isModifier(sym))
            return QString();
        const int key = x11Keys::qtKey(sym);
        if (!key)
            return QString();
        return QKeySequence(key | x11Keys::qtModifiers(state)).toString(QKeySequence::PortableText);
    }

    static void intercept(XPointer closure, XRecordInterceptData* record) {
        auto* self = reinterpret_cast<Impl*>(closure);
        self->handle(record);
        XRecordFreeData(record);
    }

    void handle(const XRecordInterceptData* record) {
        if (record->category == XRecordStartOfData) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                enabled = true;
                // A stop that came before the server started would have found
                // nothing to disable; end the read now instead.
                if (stopped) {
                    endRead();
                    return;
                }
            }
            if (onListening && *onListening)
                (*onListening)();
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (record->category != XRecordFromServer || stopped || found ||
            record->data_len * 4 < sizeof(xEvent))
            return;
        const unsigned char* wire = record->data;
        if ((wire[0] & 0x7f) != KeyPress)
            return;
        // Wire layout of a key event: detail (the key code) at 1, the
        // modifier state before this press at 28.
        std::uint16_t state = 0;
        std::memcpy(&state, wire + 28, sizeof state);
        const QString text = combination(wire[1], state);
        if (text.isEmpty())
            return;
        found = text;
        endRead();
    }
};

Listener::Listener()
    : m_impl(std::make_unique<Impl>()) {
    Impl& d = *m_impl;
    d.control = XOpenDisplay(nullptr);
    d.data = XOpenDisplay(nullptr);
    if (!d.control || !d.data)
        throw std::runtime_error("无法连接到 X 显示服务器");
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(d.control, &major, &minor))
        throw std::runtime_error("X 显示服务器不支持 RECORD 扩展，无法读取按键");
    XRecordRange* range = XRecordAllocRange();
    if (!range)
        throw std::runtime_error("内存不足");
    range->device_events.first = KeyPress;
    range->device_events.last = KeyPress;
    XRecordClientSpec clients = XRecordAllClients;
    d.context = XRecordCreateContext(d.control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(d.control, False);
    if (!d.context)
        throw std::runtime_error("无法创建 X 按键记录");
}

Listener::~Listener() = default;

std::optional<QString> Listener::read(const std::function<void()>& onListening) {
    Impl& d = *m_impl;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.stopped)
            return std::nullopt;
        d.enabled = false;
        d.disableSent = false;
        d.found.reset();
    }
    d.onListening = &onListening;
    // Blocks, calling `intercept` for each key press, until the context is
    // disabled: by `intercept` on a combination or by stop().
    const Status ok =
        XRecordEnableContext(d.data, d.context, &Impl::intercept, reinterpret_cast<XPointer>(&d));
    std::lock_guard<std::mutex> lock(d.mutex);
    d.enabled = false;
    d.onListening = nullptr;
    if (!ok || d.stopped)
        return std::nullopt;
    return d.found;
}

void Listener::stop() {
    Impl& d = *m_impl;
    std::lock_guard<std::mutex> lock(d.mutex);
    d.stopped = true;
    if (d.enabled)
        d.endRead();
}

} // namespace keyboardHook
