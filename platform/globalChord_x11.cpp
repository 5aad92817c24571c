#include "platform/globalChordBackend.h"

#include "platform/keyTable_x11.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QX11Info>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include "platform/errorTrap_x11.h"

namespace {

using x11Keys::lockVariants;

struct Impl : GlobalChordBackend, QAbstractNativeEventFilter {
    GlobalChord* owner;
    Display* display = nullptr;
    Window root = 0;
    unsigned int keycode = 0;
    unsigned int modifiers = 0;
    QString text;

    explicit Impl(GlobalChord* o)
        : owner(o) {
        if (!QX11Info::isPlatformX11())
            return;
        display = QX11Info::display();
        root = QX11Info::appRootWindow();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Impl() override {
        if (!display)
            return;
        release();
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    bool grab(unsigned int code, unsigned int mods) {
        XSync(display, False); // earlier errors are not ours to catch
        bool ok = false;
        {
            x11Keys::ErrorTrap trap(display);
            for (unsigned int lock : lockVariants)
                XGrabKey(display, static_cast<int>(code), mods | lock, root, True, GrabModeAsync,
                         GrabModeAsync);
            XSync(display, False);
            ok = !trap.failed();
        }
        if (!ok)
            ungrab(code, mods); // the variants that did succeed
        return ok;
    }

    void ungrab(unsigned int code, unsigned int mods) {
        x11Keys::ErrorTrap trap(display);
        for (unsigned int lock : lockVariants)
            XUngrabKey(display, static_cast<int>(code), mods | lock, root);
        XSync(display, False);
    }

    void release() override {
        if (!display)
            return;
        if (keycode)
            ungrab(keycode, modifiers);
        keycode = 0;
        modifiers = 0;
        text.clear();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override {
        if (!keycode || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        // Emitted now, not queued: whether the press may start anything
        // depends on what was open when it was made, not on what is open
        // once a queued call gets to run.
        if (key->detail == keycode && (key->state & x11Keys::relevantMask()) == modifiers)
            emit owner->pressed();
        return false;
    }

    GlobalChord::Outcome bind(int key, int qtModifiers, const QString& normal) override {
        using Outcome = GlobalChord::Outcome;
        if (!display)
            return Outcome::unavailable;
        const unsigned int code = XKeysymToKeycode(display, x11Keys::keysym(key));
        if (!code)
            return Outcome::notAKeySequence;
        const unsigned int mods = x11Keys::xModifiers(qtModifiers);
        if (code == keycode && mods == modifiers) {
            text = normal;
            return Outcome::registered;
        }
        if (!grab(code, mods))
            return Outcome::heldElsewhere;
        release();
        keycode = code;
        modifiers = mods;
        text = normal;
        return Outcome::registered;
    }

    QString chord() const override { return text; }

    GlobalChord::Support support() const override {
        return display ? GlobalChord::Support::offered : GlobalChord::Support::missing;
    }
};

} // namespace

std::unique_ptr<GlobalChordBackend> makeX11Chord(GlobalChord* owner) {
    return std::make_unique<Impl>(owner);
}
