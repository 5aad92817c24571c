/*
 * Prepares a picture for text readers and measures where its ink lies: flattening transparency,
 * growing margins, finding blank columns, line parts and tilt. Nothing is kept between calls. The
 * ink measures share one path: the picture becomes 8-bit grey, greyInk::background() gives a
 * single background grey for the whole of it, and greyInk::isInk() judges pixels against that.
 * sharpBounds() stands apart, comparing neighbouring pixels of an image that is already grey, so
 * it needs no background. Rectangles are in the coordinates of the picture passed in, with QRect's
 * right and bottom inclusive.
 */
#include "engines/readerPicture.h"

#include "engines/greyInk.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace readerPicture {

QImage opaque(const QImage& picture) {
    if (!picture.hasAlphaChannel())
        return picture;
    // ARGB32 is not premultiplied, so qGray() sees the stored colour; premultiplied values would
    // have the alpha counted twice in the weighting below.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // The ink's lightness, weighted by how opaque each pixel is.
    double weight = 0;
    double light = 0;
    bool transparent = false;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            transparent = transparent || alpha < 255;
            weight += alpha;
            light += double(alpha) * qGray(row[x]);
        }
    }
    // An alpha channel that is 255 throughout changes nothing, so the picture goes back in its own
    // format.
    if (!transparent)
        return picture;
    // A zero weight means a wholly transparent picture: it gets white, and the test keeps the
    // division from 0/0. Black text at alpha 255 among pixels at alpha 0 averages 0, whatever
    // colour those pixels store, and is laid over white.
    const bool darkInk = weight == 0 || light / weight < 128;
    QImage out(argb.size(), QImage::Format_RGB32);
    out.fill(darkInk ? Qt::white : Qt::black);
    // The unnamed painter is destroyed at the end of the statement, so painting has finished
    // before `out` is returned.
    QPainter(&out).drawImage(0, 0, argb);
    return out;
}

QColor edgeColour(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    const auto count = [&](int x, int y) { ++counts[rgb.pixel(x, y) | 0xff000000u]; };
    const int w = rgb.width();
    const int h = rgb.height();
    for (int x = 0; x < w; ++x) {
        count(x, 0);
        count(x, h - 1);
    }
    // The two rows above already counted the corners, so the sides start one pixel in from them.
    for (int y = 1; y < h - 1; ++y) {
        count(0, y);
        count(w - 1, y);
    }
    // White is the answer for a picture without pixels. On equal counts the smaller colour value
    // wins, so the result does not depend on QHash's iteration order.
    QRgb best = qRgb(255, 255, 255);
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            best = it.key();
            most = it.value();
        }
    return QColor::fromRgb(best);
}

QImage padded(const QImage& picture, int margin) {
    QImage out(picture.width() + 2 * margin, picture.height() + 2 * margin, QImage::Format_RGB888);
    out.fill(edgeColour(picture));
    QPainter(&out).drawImage(margin, margin, picture);
    return out;
}

QVector<bool> blankColumns(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const int background = greyInk::background(grey);
    QVector<bool> blank(grey.width(), true);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (greyInk::isInk(row[x], background))
                blank[x] = false;
    }
    return blank;
}

QRect sharpBounds(const QImage& grey, const QRect& area, int margin) {
    const QRect within = area & grey.rect();
    // The bounds start inside out, so the first sharp pixel sets all four; if they are still
    // inverted after the scan, none was found. An `area` outside the picture ends the same way, as
    // its loops never run.
    int left = within.right() + 1, right = within.left() - 1;
    int top = within.bottom() + 1, bottom = within.top() - 1;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const uchar* row = grey.constScanLine(y);
        // The last row, like the last column below, is compared with itself: the difference is 0,
        // and nothing outside `within` is read.
        const uchar* below = y < within.bottom() ? grey.constScanLine(y + 1) : row;
        bool sharp = false;
        for (int x = within.left(); x <= within.right(); ++x) {
            const int here = row[x];
            const int next = x < within.right() ? row[x + 1] : here;
            // A step is recorded at its left or upper pixel. Ink over columns 10 to 20 on a flat
            // ground gives left 9 and right 20, so the ink lies inside the bounds even with no
            // margin.
            if (std::abs(next - here) >= sharpStep || std::abs(int(below[x]) - here) >= sharpStep) {
                left = std::min(left, x);
                right = std::max(right, x);
                sharp = true;
            }
        }
        if (sharp) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < left)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom))
               .adjusted(-margin, -margin, margin, margin) &
           within;
}

bool hasInk(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const int background = greyInk::background(grey);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (greyInk::isInk(row[x], background))
                return true;
    }
    return false;
}

QVector<QRect> oneLine(const QImage& picture, int maximumHeight, double partGap) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const int background = greyInk::background(grey);
    std::vector<int> rowInk(size_t(grey.height()), 0);
    std::vector<bool> inkedColumn(size_t(grey.width()), false);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (greyInk::isInk(row[x], background)) {
                ++rowInk[size_t(y)];
                inkedColumn[size_t(x)] = true;
            }
        }
    }
    // Runs of true as [first, last].
    const auto runs = [](const std::vector<bool>& inked) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < int(inked.size()); ++i) {
            if (!inked[size_t(i)])
                continue;
            if (out.empty() || out.back().second != i - 1)
                out.push_back({i, i});
            else
                out.back().second = i;
        }
        return out;
    };
    std::vector<bool> inkedRow(rowInk.size());
    std::transform(rowInk.cbegin(), rowInk.cend(), inkedRow.begin(), [](int n) { return n > 0; });
    const std::vector<std::pair<int, int>> bands = runs(inkedRow);
    if (bands.empty())
        return {};
    // An underline or a detached accent lies a pixel or two from its line;
    // the next line of text lies further.
    for (size_t i = 1; i < bands.size(); ++i) {
        // Bands at rows 0-23 and 27-28 leave a gap of 3; the taller is 24 rows, which allows 4, so
        // they count as one line.
        const int gap = bands[i].first - bands[i - 1].second - 1;
        const int tallest =
            std::max(bands[i].second - bands[i].first, bands[i - 1].second - bands[i - 1].first) +
            1;
        if (gap > std::max(2, tallest / 6))
            return {};
    }
    const int top = bands.front().first;
    const int height = bands.back().second - top + 1;
    if (height > maximumHeight)
        return {};
    // Lines set close together touch; the rows between them carry only
    // descenders and ascenders, where one line's middle half is dense.
    const int densest = *std::max_element(rowInk.cbegin() + top, rowInk.cbegin() + top + height);
    // Each row of the middle half needs a fifth of the densest row's ink: with 200 pixels in the
    // densest, a row of 39 rejects the picture and one of 40 passes. For a height of 24 these are
    // the rows from top + 6 to top + 17.
    for (int y = top + height / 4; y < top + height - height / 4; ++y)
        if (rowInk[size_t(y)] * 5 < densest)
            return {};
    QVector<QRect> parts;
    for (const auto& [left, right] : runs(inkedColumn)) {
        // A narrower gap extends the last part instead of starting one. With `partGap` 2 and a
        // height of 20, up to 40 blank columns stay inside a part. Parts all take the full height
        // of the line, not that of their own ink.
        if (!parts.isEmpty() && left - parts.back().right() - 1 <= partGap * height)
            parts.back().setRight(right);
        else
            parts.append(QRect(left, top, right - left + 1, height));
    }
    return parts;
}

namespace {

constexpr size_t maximumSample = 100000;

// Sum of the squared ink counts of rows one pixel high along `angle`: the
// larger, the better the ink lines up with them.
double rowSharpness(const std::vector<QPointF>& ink, double angle, double* across) {
    // y grows downwards, so a line tilted clockwise gains `slope` in y per column; subtracting
    // that brings its pixels back to one level. `ink` must not be empty, since the extremes are
    // dereferenced below.
    const double slope = std::tan(angle * M_PI / 180);
    std::vector<double> levels;
    levels.reserve(ink.size());
    for (const QPointF& p : ink)
        levels.push_back(p.y() - p.x() * slope);
    const auto [low, high] = std::minmax_element(levels.cbegin(), levels.cend());
    std::vector<int> rows(size_t(*high - *low) + 2, 0);
    for (const double level : levels)
        ++rows[size_t(level - *low)];
    // The pixel total is the same at every angle, so squaring rewards crowding: ten pixels in one
    // row score 100, split five and five only 50.
    double sum = 0;
    for (const int n : rows)
        sum += double(n) * n;
    if (across)
        *across = *high - *low + 1;
    return sum;
}

} // namespace

Tilt inkTilt(const QImage& picture, const QRect& part) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // Taken from the whole picture rather than from `part`, so a part crowded with ink is still
    // judged against the picture's own background.
    const int background = greyInk::background(grey);
    const QRect within = part & grey.rect();
    std::vector<QPointF> ink;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = within.left(); x <= within.right(); ++x)
            if (greyInk::isInk(row[x], background))
                ink.push_back(QPointF(x - within.left(), y - within.top()));
    }
    Tilt tilt;
    // A page's worth of ink says no more than a sample of it.
    if (ink.size() > maximumSample) {
        // The + 1 keeps the sample within the maximum: 250000 pixels give a step of 3 and 83334
        // samples.
        const size_t step = ink.size() / maximumSample + 1;
        std::vector<QPointF> sample;
        for (size_t i = 0; i < ink.size(); i += step)
            sample.push_back(ink[i]);
        ink.swap(sample);
    }
    // Too few pixels to show a direction: both angle and extent stay 0, so an `across` of 0 means
    // not measured.
    if (ink.size() < 16)
        return tilt;
    // The level score is the one to beat, and `across` already holds the level extent in case no
    // angle does.
    const double level = rowSharpness(ink, 0, &tilt.across);
    double best = level;
    // Steps of a fifth of a degree: a 500 px line drifts under 2 px between them.
    for (double angle = -maximumTilt; angle <= maximumTilt + 1e-9; angle += 0.2) {
        double across = 0;
        const double sharpness = rowSharpness(ink, angle, &across);
        if (sharpness > best) {
            best = sharpness;
            tilt = {angle, across};
        }
    }
    // Level text scores within a few per cent of its neighbours' angles.
    if (best < level * 1.05)
        tilt.angle = 0;
    // The search may have left `across` at the extent of a tilt that was then turned down, so it
    // is measured again for level. With a level score of 1000, a best of 1040 is turned down and
    // one of 1060 stands.
    if (tilt.angle == 0)
        rowSharpness(ink, 0, &tilt.across);
    return tilt;
}

} // namespace readerPicture
