/*
 * Sizes pictures for the text detector and turns its probability map into boxes around lines of
 * text. A picture is first scaled to a pixel budget and cut into overlapping tiles; lineBoxes then
 * finds the regions of a tile's map, fits a rectangle to each and grows it. Pieces of one line
 * found in different tiles are grouped by acrossTiles, which compares upright rectangles, so
 * tilted boxes first go through commonTilt and levelPlace, and enclosing makes one box of a group.
 * An angle of exactly 0 marks an upright box throughout, and several steps branch on it. Nothing
 * is kept between calls.
 */
#include "engines/ppocrText.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

// The detector's side of ppocrText: tiles, the DB post-processing and the
// boxes' geometry.
namespace ppocrText {

namespace {

// A pixel belongs to a region when its probability is strictly above this; the mean over the whole
// region must then reach boxThreshold.
constexpr float binaryThreshold = 0.3f;
constexpr float boxThreshold = 0.6f;
constexpr double unclipRatio = 1.5;
// Regions and grown boxes thinner than these are specks, not text.
constexpr int minimumRegionSide = 3;
constexpr int minimumBoxSide = 5;

constexpr int detectionStride = 32;

} // namespace

// Both sides shrink by one factor, so it is the root of the area ratio: a picture of four times
// the budget gets 0.5. A picture within the budget is not enlarged.
double detectionScale(const QSize& size) {
    const double pixels = double(size.width()) * size.height();
    return pixels > detectionPixelBudget ? std::sqrt(detectionPixelBudget / pixels) : 1.0;
}

namespace {

// Starts of `count` spans of `span` evenly spread over `length`.
QVector<int> spanStarts(int length, int span, int overlap) {
    if (length <= span)
        return {0};
    // The fewest spans that still overlap by `overlap`, which must be smaller than `span`. Length
    // 2000, span 960 and overlap 100 give 1900 / 860, rounded up to 3, with starts at 0, 520 and
    // 1040, the last ending exactly at 2000. As length exceeds span here, count is at least 2 and
    // the division by count - 1 holds.
    const int count = int(std::ceil(double(length - overlap) / (span - overlap)));
    QVector<int> starts;
    for (int i = 0; i < count; ++i)
        starts.append(int(std::lround(double(length - span) * i / (count - 1))));
    return starts;
}

} // namespace

QVector<QRect> detectionTiles(const QSize& size) {
    QVector<QRect> tiles;
    const int w = std::min(size.width(), detectionTileSide);
    const int h = std::min(size.height(), detectionTileSide);
    for (int y : spanStarts(size.height(), h, detectionTileOverlap))
        for (int x : spanStarts(size.width(), w, detectionTileOverlap))
            tiles.append(QRect(x, y, w, h));
    return tiles;
}

// Rounds each side on its own to the nearest multiple of the stride, but not below one stride: 100
// becomes 96, 48 becomes 64 and 10 becomes 32. The proportions can shift a little, so results must
// be scaled back separately across and down.
QSize detectionSize(const QSize& size) {
    const auto side = [](int pixels) {
        return std::max(detectionStride,
                        int(std::lround(double(pixels) / detectionStride)) * detectionStride);
    };
    return {side(size.width()), side(size.height())};
}

// Returns groups of indexes into `boxes`, a box without a partner forming a group of its own.
// `tile` runs parallel to `boxes` and names the tile each was found in.
QVector<QVector<int>> acrossTiles(const QVector<QRect>& boxes, const QVector<int>& tile) {
    QVector<QRect> joined = boxes;
    QVector<QSet<int>> tiles;
    QVector<QVector<int>> groups;
    for (int i = 0; i < boxes.size(); ++i) {
        tiles.append(QSet<int>{tile[i]});
        groups.append(QVector<int>{i});
    }
    const auto oneLine = [&](int a, int b) {
        // Groups that share a tile stay apart, so no group ever holds two boxes of the same tile.
        if (tiles[a].intersects(tiles[b]) || !joined[a].intersects(joined[b]))
            return false;
        const QRect common = joined[a] & joined[b];
        // The shared rows must make up at least half of the lower box: heights 20 and 30 sharing
        // 10 rows join, sharing 9 they do not.
        return 2 * common.height() >= std::min(joined[a].height(), joined[b].height());
    };
    // A joined rectangle can reach boxes that neither piece touched, so the pairs are gone through
    // again until a pass joins nothing. Each join removes an entry, so this ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (int a = 0; a < joined.size(); ++a) {
            for (int b = a + 1; b < joined.size(); ++b) {
                if (!oneLine(a, b))
                    continue;
                joined[a] |= joined[b];
                tiles[a] += tiles[b];
                groups[a] += groups[b];
                joined.removeAt(b);
                tiles.removeAt(b);
                groups.removeAt(b);
                changed = true;
                // The removal moved the next entry into place b; stepping back keeps it from being
                // skipped.
                --b;
            }
        }
    }
    return groups;
}

QVector<QRect> joinAcrossTiles(const QVector<QRect>& boxes, const QVector<int>& tile) {
    QVector<QRect> joined;
    for (const QVector<int>& group : acrossTiles(boxes, tile)) {
        QRect r;
        for (const int i : group)
            r |= boxes[i];
        joined.append(r);
    }
    return joined;
}

double commonTilt(const QVector<LineBox>& boxes) {
    std::vector<double> angles;
    for (const LineBox& box : boxes)
        if (box.angle != 0)
            angles.push_back(box.angle);
    // Upright boxes count against a tilt: with two tilted boxes out of five the answer is 0, with
    // three out of six it is their median.
    if (angles.empty() || 2 * angles.size() < size_t(boxes.size()))
        return 0;
    std::nth_element(angles.begin(), angles.begin() + angles.size() / 2, angles.end());
    return angles[angles.size() / 2];
}

// Turns the box by -tilt about the picture's origin. The result lies in turned coordinates, fit
// for comparing with other boxes placed by the same tilt but not for cutting from the picture.
QRect levelPlace(const LineBox& box, double tilt) {
    if (tilt == 0)
        return box.bounds();
    const double r = tilt * M_PI / 180;
    const double c = std::cos(r);
    const double n = std::sin(r);
    const QPointF centre(box.centre.x() * c + box.centre.y() * n,
                         -box.centre.x() * n + box.centre.y() * c);
    QSizeF size = box.size;
    if (box.angle == 0) {
        // An upright box holds a line tilted by `tilt`: its own size solved for.
        const double a = std::abs(n);
        // A line of length L and height T fills an upright box of w = L * c + T * a and h = L * a
        // + T * c; these are solved for L and T. At 10 degrees a box of 200.4 by 54.4 gives back
        // about 200 by 20. The divisor is cos(2 * tilt), so the tilt must stay clear of 45
        // degrees.
        const double w = box.size.width();
        const double h = box.size.height();
        size = QSizeF(std::max(1.0, (w * c - h * a) / (c * c - a * a)),
                      std::max(1.0, (h * c - w * a) / (c * c - a * a)));
    }
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                  size.height())
        .toRect();
}

QRect LineBox::bounds() const {
    const double r = angle * M_PI / 180;
    const double c = std::abs(std::cos(r));
    const double n = std::abs(std::sin(r));
    const double halfWidth = (size.width() * c + size.height() * n) / 2;
    const double halfHeight = (size.width() * n + size.height() * c) / 2;
    // The small tolerance keeps rounding errors from adding a row or column of pixels. QRect's
    // corners are inclusive, hence the - 1: a centre at 5 with width 10 covers columns 0 to 9.
    return QRect(QPoint(int(std::floor(centre.x() - halfWidth + 1e-6)),
                        int(std::floor(centre.y() - halfHeight + 1e-6))),
                 QPoint(int(std::ceil(centre.x() + halfWidth - 1e-6)) - 1,
                        int(std::ceil(centre.y() + halfHeight - 1e-6)) - 1));
}

LineBox LineBox::of(const QRect& rect) {
    // The centre is taken from a QRectF because QRect::center rounds to whole pixels; this way
    // bounds() gives the same rectangle back.
    return {QRectF(rect).center(), QSizeF(rect.size()), 0};
}

namespace {

// Twice the signed area of the triangle o, a, b: its sign tells which way the path turns at a, and
// 0 means the three lie on one straight line.
double cross(const QPointF& o, const QPointF& a, const QPointF& b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// The convex hull of `points` (monotone chain), counter-clockwise.
std::vector<QPointF> hull(std::vector<QPointF> points) {
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) {
        return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
    });
    if (points.size() < 3)
        return points;
    std::vector<QPointF> out(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // Drops points that do not make a strict turn, which also removes duplicates and points
        // along a straight edge.
        while (k >= 2 && cross(out[k - 2], out[k - 1], points[i]) <= 0)
            --k;
        out[k++] = points[i];
    }
    // Walks back for the other half of the hull; t keeps it from removing points of the first
    // half.
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(out[k - 2], out[k - 1], points[i - 1]) <= 0)
            --k;
        out[k++] = points[i - 1];
    }
    // The walk back ends on the starting point, which is already the first entry.
    out.resize(k - 1);
    return out;
}

// The minimum-area rectangle around `points`, its size along its angle
// (within 45 degrees of level) and across it.
LineBox minimumRectangle(const std::vector<QPointF>& points) {
    // A smallest enclosing rectangle has a side along an edge of the hull, so trying the direction
    // of each edge is enough.
    const std::vector<QPointF> h = hull(points);
    LineBox best;
    double bestArea = -1;
    for (size_t i = 0; i < h.size(); ++i) {
        const QPointF edge = h[(i + 1) % h.size()] - h[i];
        double angle = std::atan2(edge.y(), edge.x());
        // Fold into (-45, 45] degrees: the same rectangle seen from its other side.
        while (angle > M_PI / 4)
            angle -= M_PI / 2;
        // An edge at 80 degrees becomes -10, with width and height trading places.
        while (angle <= -M_PI / 4)
            angle += M_PI / 2;
        const double c = std::cos(angle);
        const double n = std::sin(angle);
        double lowU = 1e18, highU = -1e18, lowV = 1e18, highV = -1e18;
        for (const QPointF& p : h) {
            const double u = p.x() * c + p.y() * n;
            const double v = -p.x() * n + p.y() * c;
            lowU = std::min(lowU, u);
            highU = std::max(highU, u);
            lowV = std::min(lowV, v);
            highV = std::max(highV, v);
        }
        const double area = (highU - lowU) * (highV - lowV);
        // The margin lets the first of equally small rectangles stand, whatever the rounding
        // errors.
        if (bestArea < 0 || area < bestArea - 1e-9) {
            bestArea = area;
            const double u = (lowU + highU) / 2;
            const double v = (lowV + highV) / 2;
            // The middle was found in the turned axes u and v and is turned back into x and y
            // here.
            best.centre = QPointF(u * c - v * n, u * n + v * c);
            best.size = QSizeF(highU - lowU, highV - lowV);
            best.angle = angle * 180 / M_PI;
        }
    }
    return best;
}

} // namespace

LineBox enclosing(const QVector<LineBox>& boxes) {
    std::vector<QPointF> corners;
    bool tilted = false;
    QRect bounds;
    for (const LineBox& box : boxes) {
        tilted = tilted || box.angle != 0;
        bounds |= box.bounds();
        const double r = box.angle * M_PI / 180;
        const QPointF along(std::cos(r) * box.size.width() / 2, std::sin(r) * box.size.width() / 2);
        const QPointF across(-std::sin(r) * box.size.height() / 2,
                             std::cos(r) * box.size.height() / 2);
        for (const QPointF& corner : {box.centre - along - across, box.centre + along - across,
                                      box.centre + along + across, box.centre - along + across})
            corners.push_back(corner);
    }
    if (!tilted)
        return LineBox::of(bounds);
    // The tilted rectangle is kept under the same conditions as in lineBoxes: at least twice as
    // long as high, not too steep and not practically level. Otherwise the upright union is used.
    const LineBox box = minimumRectangle(corners);
    if (box.size.width() < 2 * box.size.height() || std::abs(box.angle) > straightenLimit ||
        std::abs(box.angle) < 0.2)
        return LineBox::of(bounds);
    return box;
}

QVector<LineBox> lineBoxes(const ProbabilityMap& map) {
    const int w = map.width;
    const int h = map.height;
    QVector<LineBox> boxes;
    if (w <= 0 || h <= 0)
        return boxes;
    std::vector<unsigned char> seen(size_t(w) * size_t(h), 0);
    // Pixels at or below the threshold start out as seen, so the fill needs no second test for
    // them.
    for (size_t i = 0; i < seen.size(); ++i)
        seen[i] = map.values[i] > binaryThreshold ? 0 : 1;

    std::vector<int> stack;
    // Each row's leftmost and rightmost pixel of the region: all its hull needs.
    std::vector<int> rowLeft(size_t(h), w);
    // Shared by all regions to save allocating them anew; the rows a region used are reset once
    // its corners are taken, before it can be rejected, or its extents would leak into the next
    // region.
    std::vector<int> rowRight(size_t(h), -1);
    for (int start = 0; start < w * h; ++start) {
        if (seen[size_t(start)])
            continue;
        // One region, 8-connected, by flood fill.
        int left = w, right = -1, top = h, bottom = -1;
        double sum = 0;
        long pixels = 0;
        seen[size_t(start)] = 1;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w;
            const int y = at / w;
            sum += map.values[size_t(at)];
            ++pixels;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            rowLeft[size_t(y)] = std::min(rowLeft[size_t(y)], x);
            rowRight[size_t(y)] = std::max(rowRight[size_t(y)], x);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const size_t next = size_t(ny) * size_t(w) + size_t(nx);
                    if (!seen[next]) {
                        // Marked when pushed rather than when popped, so a pixel enters the stack
                        // once and counts once in the mean.
                        seen[next] = 1;
                        stack.push_back(int(next));
                    }
                }
            }
        }
        std::vector<QPointF> corners;
        for (int y = top; y <= bottom; ++y) {
            if (rowRight[size_t(y)] >= 0) {
                // Corners are the pixels' outer edges, hence the + 1 below: a single pixel
                // measures 1 by 1, not 0 by 0.
                corners.push_back(QPointF(rowLeft[size_t(y)], y));
                corners.push_back(QPointF(rowLeft[size_t(y)], y + 1));
                corners.push_back(QPointF(rowRight[size_t(y)] + 1, y));
                corners.push_back(QPointF(rowRight[size_t(y)] + 1, y + 1));
            }
            rowLeft[size_t(y)] = w;
            rowRight[size_t(y)] = -1;
        }
        const int regionWidth = right - left + 1;
        const int regionHeight = bottom - top + 1;
        if (std::min(regionWidth, regionHeight) < minimumRegionSide)
            continue;
        if (sum / double(pixels) < boxThreshold)
            continue;
        LineBox box = minimumRectangle(corners);
        // A short region shows no direction; a steep one is no tilted line.
        if (box.size.width() < 2 * box.size.height() || std::abs(box.angle) > straightenLimit ||
            std::abs(box.angle) < 0.2)
            box = LineBox::of(QRect(left, top, regionWidth, regionHeight));
        // Offsetting a polygon by area * ratio / perimeter, as DB's training shrank it.
        const double grow = box.size.width() * box.size.height() * unclipRatio /
                            (2.0 * (box.size.width() + box.size.height()));
        // A region of 100 by 20 grows by 2000 * 1.5 / 240 = 12.5 on each side. Upright boxes round
        // this to 13 and become 126 by 46, staying on whole pixels; tilted ones keep 12.5.
        const double g = box.angle == 0 ? double(std::lround(grow)) : grow;
        box.size += QSizeF(2 * g, 2 * g);
        const QRect bounds = box.bounds() & QRect(0, 0, w, h);
        if (std::min(bounds.width(), bounds.height()) < minimumBoxSide)
            continue;
        // An upright box takes on its clipped bounds, while a tilted one keeps its full size and
        // may reach past the map, so callers have to clip it themselves.
        if (box.angle == 0)
            box = LineBox::of(bounds);
        boxes.append(box);
    }
    return boxes;
}

QVector<QRect> textBoxes(const ProbabilityMap& map) {
    QVector<QRect> out;
    for (const LineBox& box : lineBoxes(map))
        out.append(box.bounds() & QRect(0, 0, map.width, map.height));
    return out;
}

} // namespace ppocrText
