#pragma once

#include <QObject>

#include <memory>

// What ends a popup that holds neither the pointer nor the keyboard, so that
// the program the user works in keeps both: a press of a pointer button
// anywhere on the desktop (it still reaches the window it was aimed at), and
// Esc (taken from the program in front while the popup is open, as a menu
// would take it).
//
// Chosen at run time: on X11 the server records every press without a grab;
// elsewhere (Wayland) there is no watch, and a popup must cover what it
// needs to see (a full-screen window) or learn it from losing the focus.
namespace popupWatch {

class Watch : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(Watch)

public:
    explicit Watch(bool seesEveryPress)
        : m_seesEveryPress(seesEveryPress) {}
    ~Watch() override = default;

    // False under XWayland: presses on the desktop's own (Wayland) windows
    // never reach the X server, so a popup must also close when it loses
    // the focus.
    bool seesEveryPress() const { return m_seesEveryPress; }

signals:
    // A button (not the wheel) went down at `global` (logical pixels).
    void pressed(const QPoint& global);
    void escapePressed();

private:
    bool m_seesEveryPress;
};

// A watch for this session, or null where there is none.
std::unique_ptr<Watch> start();

} // namespace popupWatch
