#pragma once

#include <QList>
#include <QRect>

namespace overlay {

// One screen twice: where Qt places windows on it (global logical pixels)
// and what it covers in the capture's picture of the desktop.
struct ScreenPlace {
    QRect logical;
    QRect device;
};

// The logical rectangle that covers a region of the capture's picture, on
// the screen holding most of it; whole logical pixels, rounded outward, so
// the overlay hides all of the region. The region itself when no screen
// touches it.
QRect toLogical(const QRect& device, const QList<ScreenPlace>& screens);

// The screens as they are now, mapped as the capture maps them: X root
// pixels on xcb (where Qt keeps a screen's top-left unscaled), the
// compositor's picture at the largest scale on Wayland.
QList<ScreenPlace> currentScreens();

} // namespace overlay
