#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include "capture/selectionGeometry.h"

namespace capture {

// The picture of `region` (desktop device pixels, as a selection gives it) cut
// from the frozen `desktop` that covers `bounds`, at outputUnit(): a region on
// a screen that the compositor enlarged comes back at that screen's own
// pixels. A whole unit is undone pixel by pixel (see shrink); a fractional one
// (a screen at 1.5 beside one at 2) is resampled smoothly to the screen's
// pixel count, which is as sharp as the compositor's picture allows but not
// the screen's pixels exactly.
QImage regionPicture(const QImage& desktop, const QRect& bounds, const QList<ScreenMap>& screens,
                     const QRect& region);

// A picture enlarged by a whole `cell` brought back to one pixel per cell x
// cell square. Each square that repeats one pixel gives that pixel, exactly.
// Otherwise the enlargement was smoothed: at 2 the centre-aligned bilinear
// enlargement that compositors draw is undone from each square and its
// neighbours (within a level or two of the original, from rounding); at other
// cells the square's middle pixel is taken.
QImage shrink(const QImage& enlarged, int cell);

} // namespace capture
