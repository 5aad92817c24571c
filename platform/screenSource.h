#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

// Where the capture dialog's frozen picture of the desktop comes from: the X
// server's root window, or the desktop's screenshot portal on Wayland, where
// an X grab returns black. One source per file; `forSession` picks one.
namespace screenSource {

// One screen as the compositor knows it: its place, in the same coordinates
// as the bounds asked for, and the number of pixels it has of its own.
struct Output {
    QRect area;
    QSize pixels;
};

struct Shot {
    Shot() = default;
    Shot(const QImage& picture, const QString& error, const QList<Output>& outputs = {})
        : picture(picture)
        , error(error)
        , outputs(outputs) {}

    // The desktop area asked for; a portal may deliver more pixels per unit
    // than the area has (a scaled compositor), but the same proportions.
    QImage picture;
    // Empty on success; otherwise a Chinese message that says what happened
    // and what the user can do, and `picture` is null.
    QString error;
    // Empty when the picture's pixels are every screen's own (the X root);
    // else the screens, which may have fewer pixels than the picture gives
    // them (a compositor composes at its highest scale).
    QList<Output> outputs;
};

using ShotDone = std::function<void(const Shot&)>;

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // Takes the picture of `bounds`, in the Qt platform's own screen
    // coordinates (X root pixels on xcb, the compositor's logical pixels on
    // Wayland), and calls `done` with it once: before returning (the X root)
    // or later from the event loop (a portal's answer), within a time limit.
    // Nothing waits meanwhile. `done` may destroy the source; once the
    // source is gone it is never called. One grab at a time: a new one
    // drops the one pending.
    virtual void grab(const QRect& bounds, ShotDone done) = 0;
};

std::unique_ptr<ScreenSource> makeX11Source();
std::unique_ptr<ScreenSource> makePortalSource();

// The portal in a Wayland session (XDG_SESSION_TYPE=wayland or WAYLAND_DISPLAY
// set), whatever platform Qt runs on; the X root otherwise.
// VELDRA_SCREEN_SOURCE=x11|portal forces one.
std::unique_ptr<ScreenSource> forSession();

} // namespace screenSource
