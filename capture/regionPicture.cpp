/*
 * Cuts a selected region out of the frozen desktop picture and brings it back to the pixels of the
 * screen it lies on. The unit from outputUnit picks the path: a plain copy at 1 or less, a smooth
 * rescale for a fraction, or shrink for a whole number. Shrinking first tests whether squares
 * merely repeat a pixel, and falls back to arithmetic or a middle sample when they do not. The
 * pixel helpers read rows as QRgb, so they depend on shrink converting its input to RGB32 first.
 */
#include "capture/regionPicture.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace capture {

namespace {

// Compares every pixel with the top-left pixel of its own square: at cell 2, column 3 is checked
// against column 2 of the square's first row. Squares cut short at the right or bottom edge are
// judged by the part that is there.
bool repeatsPixels(const QImage& picture, int cell) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* top = reinterpret_cast<const QRgb*>(picture.constScanLine(y - y % cell));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] != top[x - x % cell])
                return false;
    }
    return true;
}

// Sizes round up so that a cut-off last square still gives a pixel, and the minimum keeps its
// sample inside the picture. A width of 5 at cell 2 gives 3 pixels; with offset 1 they come from
// columns 1, 3 and 4.
QImage sample(const QImage& picture, int cell, int offset) {
    QImage small((picture.width() + cell - 1) / cell, (picture.height() + cell - 1) / cell,
                 QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        const int from = std::min(y * cell + offset, picture.height() - 1);
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(from));
        auto* out = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x)
            out[x] = line[std::min(x * cell + offset, picture.width() - 1)];
    }
    return small;
}

// One channel of pixel a from the two samples d(2a), d(2a+1) of its square
// and the nearest sample of each neighbour: with d(2a) = (3A(a) + A(a-1))/4
// and d(2a-1) = (3A(a-1) + A(a))/4, A(a) = (3 d(2a) - d(2a-1)) / 2, and the
// same from the right.
int undo(int previous, int left, int right, int next, bool hasPrevious, bool hasNext) {
    double value;
    // With both neighbours this is the mean of the left and right estimates. A pixel of 200
    // between two of 100 was drawn as 125, 175, 175, 125, and (525 - 125 + 525 - 125) / 4 gives
    // 200 back.
    if (hasPrevious && hasNext)
        value = (3.0 * left - previous + 3.0 * right - next) / 4.0;
    else if (hasPrevious)
        value = (3.0 * left - previous) / 2.0;
    else if (hasNext)
        value = (3.0 * right - next) / 2.0;
    else
        return (left + right + 1) / 2;
    // The formula can leave the byte range when the picture is not an exact bilinear enlargement:
    // left 255 after previous 0 gives 382.5, which becomes 255.
    return qBound(0, int(std::lround(value)), 255);
}

QRgb undoPixel(const QRgb* row, int a, int width) {
    const int l = 2 * a;
    // In an odd width the last square has a single column, so r falls back to l and only the left
    // estimate remains: with width 5, a = 2 gives l = r = 4.
    const int r = std::min(l + 1, width - 1);
    const bool hasPrevious = l > 0;
    const bool hasNext = r + 1 < width && r > l;
    // Without a neighbour the index stays on the square itself, which keeps the read inside the
    // row; undo ignores the value then.
    const QRgb p = row[hasPrevious ? l - 1 : l];
    const QRgb n = row[hasNext ? r + 1 : r];
    const QRgb L = row[l];
    const QRgb R = row[r];
    return qRgb(undo(qRed(p), qRed(L), qRed(R), qRed(n), hasPrevious, hasNext),
                undo(qGreen(p), qGreen(L), qGreen(R), qGreen(n), hasPrevious, hasNext),
                undo(qBlue(p), qBlue(L), qBlue(R), qBlue(n), hasPrevious, hasNext));
}

// Halves the width; the bilinear enlargement is separable, so undoing it
// along x and then along the transposed y undoes it whole.
QImage undoBilinearAcross(const QImage& picture) {
    QImage small((picture.width() + 1) / 2, picture.height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int a = 0; a < small.width(); ++a)
            out[a] = undoPixel(line, a, picture.width());
    }
    return small;
}

QImage transposed(const QImage& picture) {
    QImage turned(picture.height(), picture.width(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            reinterpret_cast<QRgb*>(turned.scanLine(x))[y] = line[x];
    }
    return turned;
}

} // namespace

QImage shrink(const QImage& enlarged, int cell) {
    const QImage picture = enlarged.convertToFormat(QImage::Format_RGB32);
    // This test comes after the conversion, so the result is RGB32 even when nothing is shrunk.
    if (cell <= 1 || picture.isNull())
        return picture;
    if (repeatsPixels(picture, cell))
        return sample(picture, cell, 0);
    // The second transposition turns the picture upright again: 6 x 4 becomes 3 x 4, 4 x 3, 2 x 3
    // and finally 3 x 2.
    if (cell == 2)
        return transposed(undoBilinearAcross(transposed(undoBilinearAcross(picture))));
    return sample(picture, cell, cell / 2);
}

QImage regionPicture(const QImage& desktop, const QRect& bounds, const QList<ScreenMap>& screens,
                     const QRect& region) {
    const qreal unit = outputUnit(region, screens);
    // The region is in desktop coordinates, while the picture's first pixel is the top-left of
    // bounds, which need not be (0, 0).
    const QRect inPicture = region.translated(-bounds.topLeft());
    QImage picture;
    const int cell = qRound(unit);
    if (unit <= 1.0) {
        picture = desktop.copy(inPicture);
    } else if (qAbs(unit - cell) > 1e-6) {
        picture = desktop.copy(inPicture).scaled(outputSize(region, screens), Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
    } else {
        // The neighbours of the region's edge pixels help undo a smoothed
        // enlargement, but only the same screen's: another one's pixels
        // there have nothing to do with the smoothing.
        QRect around = bounds;
        // Only a region touching exactly one screen gets a margin; with two or more, or none, the
        // region itself is the limit.
        int touched = 0;
        for (const ScreenMap& screen : screens)
            if (screen.deviceRect().intersects(region)) {
                around = screen.deviceRect();
                ++touched;
            }
        if (touched != 1)
            around = region;
        // The margin is one whole cell, so squares that began at the region's corner still line
        // up. With cell 2 and a region at x = 100, wide starts at 98 and the final copy skips (100
        // - 98) / 2 = 1 pixel; at the screen's left edge there is no margin and nothing is
        // skipped.
        const QRect wide = region.adjusted(-cell, -cell, cell, cell) & around & bounds;
        const QImage small = shrink(desktop.copy(wide.translated(-bounds.topLeft())), cell);
        picture = small.copy(
            QRect((region.topLeft() - wide.topLeft()) / cell, outputSize(region, screens)));
    }
    picture.setDevicePixelRatio(1.0);
    return picture;
}

} // namespace capture
