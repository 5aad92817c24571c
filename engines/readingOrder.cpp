#include "engines/readingOrder.h"

#include <algorithm>
#include <climits>

namespace readingOrder {
namespace {

using Indices = QVector<int>;

int medianHeight(const QVector<QRect>& boxes, const Indices& set) {
    QVector<int> heights;
    for (int i : set)
        heights << boxes[i].height();
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return std::max(1, heights[heights.size() / 2]);
}

QRect boundsOf(const QVector<QRect>& boxes, const Indices& set) {
    QRect r;
    for (int i : set)
        r |= boxes[i];
    return r;
}

// Rows top to bottom, each left to right: boxes join the row of the first box
// they share it with.
QVector<Indices> rowsOf(const QVector<QRect>& boxes, Indices set) {
    std::stable_sort(set.begin(), set.end(),
                     [&](int a, int b) { return boxes[a].center().y() < boxes[b].center().y(); });
    QVector<Indices> rows;
    for (int i = 0; i < set.size();) {
        int end = i + 1;
        while (end < set.size() && sameRow(boxes[set[i]], boxes[set[end]]))
            ++end;
        Indices row(set.begin() + i, set.begin() + end);
        std::stable_sort(row.begin(), row.end(),
                         [&](int a, int b) { return boxes[a].left() < boxes[b].left(); });
        rows << row;
        i = end;
    }
    return rows;
}

// The set cut where a gap of at least `least` pixels runs across it: along y
// (bands, top to bottom) or along x (columns, left to right).
QVector<Indices> cut(const QVector<QRect>& boxes, Indices set, bool alongY, int least) {
    const auto low = [&](int i) { return alongY ? boxes[i].top() : boxes[i].left(); };
    const auto high = [&](int i) { return alongY ? boxes[i].bottom() : boxes[i].right(); };
    std::stable_sort(set.begin(), set.end(), [&](int a, int b) { return low(a) < low(b); });
    QVector<Indices> parts;
    int reach = 0;
    for (int i : set) {
        if (parts.isEmpty() || low(i) - reach > least)
            parts << Indices();
        parts.last() << i;
        reach = parts.last().size() == 1 ? high(i) : std::max(reach, high(i));
    }
    return parts;
}

// Side by side parts read as prose columns, one after the other, rather than
// as the cells of rows: every part has rows of long lines that fill it, or the
// parts' rows do not line up.
bool proseColumns(const QVector<QRect>& boxes, const QVector<Indices>& parts, int height) {
    QVector<QVector<Indices>> partRows;
    for (const Indices& part : parts) {
        partRows << rowsOf(boxes, part);
        if (partRows.last().size() < 2)
            return false; // one row beside others is a cell or a label
    }
    bool long_ = true;
    for (int p = 0; p < parts.size(); ++p) {
        const QRect bounds = boundsOf(boxes, parts[p]);
        QVector<int> widths;
        for (const Indices& row : partRows[p])
            widths << boundsOf(boxes, row).width();
        std::sort(widths.begin(), widths.end());
        const int median = widths[widths.size() / 2];
        long_ = long_ && median >= 8 * height && 2 * median >= bounds.width();
    }
    // Prose columns step from line to line alike; the ends of a few long
    // lines reaching past a gap step over the short lines between them.
    QVector<int> pitches;
    for (const QVector<Indices>& rows : partRows) {
        QVector<int> steps;
        for (int r = 1; r < rows.size(); ++r)
            steps << boundsOf(boxes, rows[r]).center().y() -
                         boundsOf(boxes, rows[r - 1]).center().y();
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        pitches << steps[steps.size() / 2];
    }
    const int finest = *std::min_element(pitches.begin(), pitches.end());
    const bool alike = std::all_of(pitches.begin(), pitches.end(),
                                   [&](int pitch) { return 2 * pitch <= 3 * finest; });
    if (long_ && alike)
        return true;
    const auto partnered = [&](const Indices& row, const QVector<Indices>& others) {
        const int y = boundsOf(boxes, row).center().y();
        return std::any_of(others.begin(), others.end(), [&](const Indices& other) {
            return std::abs(boundsOf(boxes, other).center().y() - y) <= height / 3;
        });
    };
    // Or two parts whose rows do not line up, seen from either side.
    const auto mostlyApart = [&](const QVector<Indices>& rows, const QVector<Indices>& others) {
        int aligned = 0;
        for (const Indices& row : rows)
            aligned += partnered(row, others) ? 1 : 0;
        return 2 * aligned < rows.size();
    };
    return parts.size() == 2 && mostlyApart(partRows[0], partRows[1]) &&
           mostlyApart(partRows[1], partRows[0]);
}

// The gap between lines that marks a new block: clearly wider than the
// usual gap between a line and the next one below it that it overlaps
// (readers' boxes hold more or less than the ink, so the usual gap varies)
// and at least most of a line. Lines are paired within their own column, so
// that a page of a few blocks side by side still shows its usual gap.
int blockGap(const QVector<QRect>& boxes, const Indices& set, int height) {
    QVector<int> gaps;
    for (int i : set) {
        int below = INT_MAX;
        for (int j : set) {
            const bool overlaps =
                boxes[j].left() <= boxes[i].right() && boxes[i].left() <= boxes[j].right();
            if (overlaps && boxes[j].center().y() > boxes[i].center().y() &&
                !sameRow(boxes[i], boxes[j]))
                below = std::min(below, boxes[j].top() - boxes[i].bottom());
        }
        if (below != INT_MAX)
            gaps << below;
    }
    if (gaps.isEmpty())
        return height;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return std::max(height * 4 / 5, gaps[gaps.size() / 2] + height * 3 / 5);
}

void order(const QVector<QRect>& boxes, const Indices& set, QVector<Block>& out, int depth) {
    const int height = medianHeight(boxes, set);
    // A blank line's gap, across the whole width: a new block.
    const QVector<Indices> bands = cut(boxes, set, true, blockGap(boxes, set, height));
    if (bands.size() > 1 && depth < 32) {
        for (const Indices& band : bands)
            order(boxes, band, out, depth + 1);
        return;
    }
    // A gutter down the whole block between prose columns.
    const QVector<Indices> columns = cut(boxes, set, false, height / 4);
    if (columns.size() > 1 && depth < 32 && proseColumns(boxes, columns, height)) {
        for (const Indices& column : columns)
            order(boxes, column, out, depth + 1);
        return;
    }
    out << Block{boundsOf(boxes, set), rowsOf(boxes, set)};
}

} // namespace

bool sameRow(const QRect& a, const QRect& b) {
    const auto inside = [](const QRect& r, int y) { return y >= r.top() && y <= r.bottom(); };
    // A mark far lower than the line (* ' , _ read apart) belongs to the
    // line it lies in.
    if (5 * a.height() < 3 * b.height())
        return inside(b, a.center().y());
    if (5 * b.height() < 3 * a.height())
        return inside(a, b.center().y());
    return inside(a, b.center().y()) && inside(b, a.center().y());
}

QVector<Block> blocks(const QVector<QRect>& boxes) {
    Indices all;
    for (int i = 0; i < boxes.size(); ++i)
        all << i;
    QVector<Block> out;
    if (!all.isEmpty())
        order(boxes, all, out, 0);
    return out;
}

} // namespace readingOrder
