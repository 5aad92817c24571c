#include "engines/ppocrText.h"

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

bool isLatin(QChar c) {
    return c.isLetterOrNumber() && c.unicode() < 0x2E80;
}

constexpr int detectionStride = 32;

} // namespace

QSize detectionSize(const QSize& size) {
    const int longer = std::max(size.width(), size.height());
    const double scale = longer > detectionSideLimit ? double(detectionSideLimit) / longer : 1.0;
    const auto side = [scale](int pixels) {
        const int rounded = int(std::lround(pixels * scale / detectionStride)) * detectionStride;
        return std::clamp(rounded, detectionStride, detectionSideLimit);
    };
    return {side(size.width()), side(size.height())};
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

QString ctcDecode(const float* scores, int steps, int classes, const QStringList& keys,
                  float* confidence) {
    QString text;
    double sum = 0;
    int kept = 0;
    int previous = 0;
    for (int t = 0; t < steps; ++t) {
        const float* row = scores + size_t(t) * size_t(classes);
        const int best = int(std::max_element(row, row + classes) - row);
        if (best != 0 && best != previous) {
            if (best <= keys.size())
                text += keys[best - 1];
            else
                text += u' ';
            sum += row[best];
            ++kept;
        }
        previous = best;
    }
    if (confidence)
        *confidence = kept ? float(sum / kept) : 0.f;
    return text.trimmed();
}

QStringList inReadingOrder(QVector<Line> lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.box.center().y() < b.box.center().y();
    });
    const auto sameRow = [](const QRect& a, const QRect& b) {
        const auto inside = [](const QRect& r, int y) { return y >= r.top() && y <= r.bottom(); };
        return inside(a, b.center().y()) && inside(b, a.center().y());
    };
    QStringList out;
    for (int i = 0; i < lines.size();) {
        int end = i + 1;
        while (end < lines.size() && sameRow(lines[i].box, lines[end].box))
            ++end;
        std::stable_sort(lines.begin() + i, lines.begin() + end,
                         [](const Line& a, const Line& b) { return a.box.left() < b.box.left(); });
        QString row;
        QRect last;
        for (int k = i; k < end; ++k) {
            const Line& line = lines[k];
            if (line.text.isEmpty())
                continue;
            if (!row.isEmpty()) {
                // The boxes are grown beyond the ink, so boxes that do not touch
                // stand apart in the text; touching ones are one line broken,
                // joined directly unless that would glue two Latin words.
                const bool apart = line.box.left() > last.right();
                if (apart || (isLatin(row.back()) && isLatin(line.text.front())))
                    row += u' ';
            }
            row += line.text;
            last = line.box;
        }
        if (!row.isEmpty())
            out << row;
        i = end;
    }
    return out;
}

} // namespace ppocrText
