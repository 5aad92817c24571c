#pragma once

#include <QImage>
#include <QList>

#include "capture/selectionGeometry.h"

namespace capture {

// The screens of the desktop in device pixels, in Qt's screen order.
QList<ScreenMap> currentScreens();

// A frozen picture of the desktop area `bounds` (device pixels), one image
// pixel per device pixel. A null image when the picture cannot be taken.
QImage grabDesktop(const QRect& bounds, const QList<ScreenMap>& screens);

} // namespace capture
