#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// The compositor's outputs as a Wayland client sees them: where each lies in
// the compositor's layout (logical pixels, which are also XWayland's) and how
// many pixels of its own it has. A screenshot composed by the compositor
// carries no such detail, and Qt on xcb sees only XWayland's logical screens.
namespace waylandOutputs {

struct Output {
    QString name;
    QRect logical; // the compositor's layout
    QSize pixels;  // the output's own, as shown (rotation applied)
};

// Asks the compositor of $WAYLAND_DISPLAY over a connection of its own, within
// `timeoutMs`; empty without a Wayland display, or when the compositor does
// not answer in time or lacks xdg-output.
QList<Output> query(int timeoutMs);

} // namespace waylandOutputs
