#pragma once

#include <QImage>
#include <QList>

#include "capture/selectionGeometry.h"

class QScreen;

namespace capture {

// The screens that share the X root window with the primary screen, which
// is the desktop the dialog covers.
QList<QScreen*> desktopScreens();

// Those screens in device pixels, in the same order.
QList<ScreenMap> currentScreens();

// A frozen picture of the desktop area `bounds` (device pixels), one image
// pixel per device pixel. A null image when the picture cannot be taken.
QImage grabDesktop(const QRect& bounds, const QList<ScreenMap>& screens);

} // namespace capture
