/*
 * Cuts a box into spans of ink wherever a blank run is wide enough, and picks which overlapping
 * boxes stay. The two functions share no state: spans() answers in columns from the box's own left
 * edge, kept() in one flag per box, in the order given.
 */
#include "engines/gutterSplit.h"

#include <algorithm>
#include <cmath>

namespace gutterSplit {

QVector<Span> spans(const QVector<bool>& blank, int height) {
    const int n = int(blank.size());
    // At height 20 a gutter is 24 columns and a margin 5.
    const int gutter = std::max(2, int(std::lround(gutterHeights * height)));
    const int margin = int(std::lround(marginHeights * height));
    QVector<Span> out;
    int inkStart = -1; // the current span's first ink column
    int inkEnd = -1;   // one past its last ink column so far
    const auto close = [&](int limit) {
        out.append({std::max(0, inkStart - margin), std::min(limit, inkEnd + margin)});
    };
    for (int x = 0; x < n; ++x) {
        if (blank[x])
            continue;
        // inkEnd is one past the last ink, so the difference is the blank run's length.
        if (inkStart >= 0 && x - inkEnd >= gutter) {
            close(n);
            inkStart = -1;
        }
        if (inkStart < 0)
            inkStart = x;
        inkEnd = x + 1;
    }
    if (inkStart < 0)
        return {{0, n}};
    close(n);
    // Two margins never reach across a gutter: it is wider than both.
    return out;
}

QVector<bool> kept(const QVector<QRect>& boxes) {
    const auto area = [](const QRect& r) { return double(r.width()) * r.height(); };
    QVector<bool> out(boxes.size(), true);
    for (int i = 0; i < boxes.size(); ++i) {
        for (int j = 0; j < boxes.size() && out[i]; ++j) {
            // Equal areas go by index, so two identical boxes never drop each other.
            const bool larger =
                area(boxes[j]) > area(boxes[i]) || (area(boxes[j]) == area(boxes[i]) && j < i);
            if (j != i && out[j] && larger &&
                area(boxes[i] & boxes[j]) >= coveredShare * area(boxes[i]))
                out[i] = false;
        }
    }
    return out;
}

} // namespace gutterSplit
