#pragma once

#include <QRect>
#include <QSize>

namespace overlay {

// Where the overlay's parts go, in global logical pixels: the text box over
// the region and the button bar beside it, and the window that holds both.
struct OverlayGeometry {
    QRect window;
    QRect box; // local to the window
    QRect bar; // local to the window
};

// The box covers `region` (its height raised to `boxHeight` when the text
// needs more, kept on the screen); the bar sits under the box, or above it
// when the screen ends there, or inside its bottom edge when neither has
// room, and is moved sideways to stay on the screen. A full-screen window
// (where the desktop does not let a window be placed) covers `screen`.
// `region` grown right and down to at least `least`, and moved back onto
// `screen` where that takes it off: a region of a few pixels still gets a box
// whose text (a failure, at least) can be read.
QRect atLeast(const QRect& region, const QSize& least, const QRect& screen);

OverlayGeometry placeOverlay(const QRect& region, int boxHeight, const QSize& bar,
                             const QRect& screen, bool fullScreen);

} // namespace overlay
