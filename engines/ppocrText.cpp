#include "engines/ppocrText.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ppocrText {

namespace {

constexpr float binaryThreshold = 0.3f;
constexpr float boxThreshold = 0.6f;
constexpr double unclipRatio = 1.5;
// Regions and grown boxes thinner than these are specks, not text.
constexpr int minimumRegionSide = 3;
constexpr int minimumBoxSide = 5;

constexpr int detectionStride = 32;

} // namespace

bool isLatin(QChar c) {
    return c.isLetterOrNumber() && c.unicode() < 0x2E80;
}

bool spaceMayFall(QChar before, QChar after) {
    static const QString closing = QStringLiteral(".,:;!?)>");
    static const QString opening = QStringLiteral("(<");
    return (isLatin(before) || closing.contains(before)) &&
           (isLatin(after) || opening.contains(after)) && !(before.isNull() || after.isNull());
}

double detectionScale(const QSize& size) {
    const double pixels = double(size.width()) * size.height();
    return pixels > detectionPixelBudget ? std::sqrt(detectionPixelBudget / pixels) : 1.0;
}

namespace {

// Starts of `count` spans of `span` evenly spread over `length`.
QVector<int> spanStarts(int length, int span, int overlap) {
    if (length <= span)
        return {0};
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

QSize detectionSize(const QSize& size) {
    const auto side = [](int pixels) {
        return std::max(detectionStride,
                        int(std::lround(double(pixels) / detectionStride)) * detectionStride);
    };
    return {side(size.width()), side(size.height())};
}

QVector<QRect> joinAcrossTiles(const QVector<QRect>& boxes, const QVector<int>& tile) {
    QVector<QRect> joined = boxes;
    QVector<QSet<int>> tiles;
    for (int t : tile)
        tiles.append(QSet<int>{t});
    const auto oneLine = [&](int a, int b) {
        if (tiles[a].intersects(tiles[b]) || !joined[a].intersects(joined[b]))
            return false;
        const QRect common = joined[a] & joined[b];
        return 2 * common.height() >= std::min(joined[a].height(), joined[b].height());
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int a = 0; a < joined.size(); ++a) {
            for (int b = a + 1; b < joined.size(); ++b) {
                if (!oneLine(a, b))
                    continue;
                joined[a] |= joined[b];
                tiles[a] += tiles[b];
                joined.removeAt(b);
                tiles.removeAt(b);
                changed = true;
                --b;
            }
        }
    }
    return joined;
}

QVector<QRect> textBoxes(const ProbabilityMap& map) {
    const int w = map.width;
    const int h = map.height;
    QVector<QRect> boxes;
    if (w <= 0 || h <= 0)
        return boxes;
    std::vector<unsigned char> seen(size_t(w) * size_t(h), 0);
    for (size_t i = 0; i < seen.size(); ++i)
        seen[i] = map.values[i] > binaryThreshold ? 0 : 1;

    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (seen[size_t(start)])
            continue;
        // One region, 8-connected, by flood fill.
        int left = w, right = -1, top = h, bottom = -1;
        seen[size_t(start)] = 1;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w;
            const int y = at / w;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const size_t next = size_t(ny) * size_t(w) + size_t(nx);
                    if (!seen[next]) {
                        seen[next] = 1;
                        stack.push_back(int(next));
                    }
                }
            }
        }
        const int regionWidth = right - left + 1;
        const int regionHeight = bottom - top + 1;
        if (std::min(regionWidth, regionHeight) < minimumRegionSide)
            continue;
        double sum = 0;
        for (int y = top; y <= bottom; ++y) {
            const float* row = map.values + size_t(y) * size_t(w);
            for (int x = left; x <= right; ++x)
                sum += row[x];
        }
        if (sum / (double(regionWidth) * regionHeight) < boxThreshold)
            continue;
        // Offsetting a polygon by area * ratio / perimeter, as DB's training shrank it.
        const double grow =
            double(regionWidth) * regionHeight * unclipRatio / (2.0 * (regionWidth + regionHeight));
        const int g = int(std::lround(grow));
        QRect box(QPoint(left - g, top - g), QPoint(right + g, bottom + g));
        box &= QRect(0, 0, w, h);
        if (std::min(box.width(), box.height()) < minimumBoxSide)
            continue;
        boxes.append(box);
    }
    return boxes;
}

QVector<int> lineCuts(const QVector<bool>& blank, int span) {
    QVector<int> cuts;
    const int n = int(blank.size());
    span = std::max(span, 2);
    for (int start = 0; n - start > span;) {
        int bestLength = 0;
        int cut = start + span;
        for (int x = start + span / 2; x < start + span;) {
            if (!blank[x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < n && blank[end])
                ++end;
            // A run reaching past the span is cut inside the span.
            const int usable = std::min(end, start + span) - x;
            if (usable > bestLength) {
                bestLength = usable;
                cut = x + usable / 2;
            }
            x = end;
        }
        cut = std::max(cut, start + 1);
        cuts.append(cut);
        start = cut;
    }
    return cuts;
}

Reading ctcRead(const float* scores, int steps, int classes, const QStringList& keys,
                float softSpace) {
    Reading out;
    const int spaceClass = int(keys.size()) + 1;
    double sum = 0;
    int kept = 0;
    int previous = 0;
    QChar lastChar;       // the last character kept, a space included
    int lastStart = -1;   // the step where it started
    float spaceSince = 0; // the best space score on blanks since then
    double spacingSum = 0;
    int spacingPairs = 0;
    for (int t = 0; t < steps; ++t) {
        const float* row = scores + size_t(t) * size_t(classes);
        const int best = int(std::max_element(row, row + classes) - row);
        if (best == 0) {
            if (spaceClass < classes)
                spaceSince = std::max(spaceSince, row[spaceClass]);
        } else if (best != previous) {
            const QString key = best <= keys.size() ? keys[best - 1] : QStringLiteral(" ");
            const QChar first = key.isEmpty() ? QChar() : key.front();
            const bool latinPair = isLatin(lastChar) && isLatin(first);
            if (latinPair || spaceMayFall(lastChar, first)) {
                if (spaceSince >= softSpace) {
                    out.text += u' ';
                } else if (latinPair) {
                    spacingSum += t - lastStart;
                    ++spacingPairs;
                }
            }
            // A space read twice across a blank is one space.
            if (key != QStringLiteral(" ") || !out.text.endsWith(u' '))
                out.text += key;
            sum += row[best];
            ++kept;
            lastChar = key.isEmpty() ? QChar() : key.back();
            lastStart = t;
            spaceSince = 0;
        }
        previous = best;
    }
    out.confidence = kept ? float(sum / kept) : 0.f;
    out.text = out.text.trimmed();
    if (spacingPairs >= 3)
        out.latinSpacing = spacingSum / spacingPairs;
    return out;
}

int rereadWidth(int width, double latinSpacing) {
    if (latinSpacing <= 0 || (latinSpacing >= crampedSpacing && latinSpacing <= spaceKeptSpacing))
        return 0;
    return std::max(8, int(std::lround(width * wantedSpacing / latinSpacing)));
}

QVector<Line> inReadingOrder(QVector<Line> lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.box.center().y() < b.box.center().y();
    });
    const auto sameRow = [](const QRect& a, const QRect& b) {
        const auto inside = [](const QRect& r, int y) { return y >= r.top() && y <= r.bottom(); };
        return inside(a, b.center().y()) && inside(b, a.center().y());
    };
    QVector<Line> out;
    for (int i = 0; i < lines.size();) {
        int end = i + 1;
        while (end < lines.size() && sameRow(lines[i].box, lines[end].box))
            ++end;
        std::stable_sort(lines.begin() + i, lines.begin() + end,
                         [](const Line& a, const Line& b) { return a.box.left() < b.box.left(); });
        Line row;
        QRect last;
        // The pieces' confidences weighted by their characters.
        double sureness = 0;
        int characters = 0;
        for (int k = i; k < end; ++k) {
            const Line& line = lines[k];
            if (line.text.isEmpty())
                continue;
            if (!row.text.isEmpty()) {
                // The boxes are grown beyond the ink, so boxes that do not touch
                // stand apart in the text; touching ones are one line broken,
                // joined directly unless that would glue two Latin words.
                const bool apart = line.box.left() > last.right();
                if (apart || (isLatin(row.text.back()) && isLatin(line.text.front())))
                    row.text += u' ';
            }
            row.text += line.text;
            row.box |= line.box;
            sureness += double(line.confidence) * line.text.size();
            characters += int(line.text.size());
            last = line.box;
        }
        if (!row.text.isEmpty()) {
            row.confidence = float(sureness / characters);
            out << row;
        }
        i = end;
    }
    return out;
}

} // namespace ppocrText
