/*
 * Turns lines into text by gathering them into groups and letting the layout decide how each
 * group's lines are joined, spaced or split into cells. When no line has a block, grouping is
 * skipped and the lines are simply joined. The table layout works out each group's columns from
 * the pixels its cells cover, and its text is made from the same rows that table() returns.
 */
#include "layout/layoutText.h"

#include "layout/lineGroups.h"
#include "translation/paragraphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace layoutText {

namespace {

using lineGroups::automatic;
using lineGroups::cellsOf;
using lineGroups::Group;
using lineGroups::groupsOf;
using lineGroups::spaced;
using lineGroups::withLayout;

QStringList paragraphs(const LineList& lines, const std::vector<Group>& groups) {
    QStringList out;
    QStringList running; // prose lines whose paragraphs may still run on
    const auto flush = [&] {
        out += translation::paragraphs(running);
        running.clear();
    };
    for (int i = 0; i < int(groups.size()); ++i) {
        const Group& g = groups[i];
        if (lineGroups::staysLines(lines, g)) {
            // The prose gathered so far goes out first, or it would land after these lines.
            flush();
            out += automatic(lines, g);
            continue;
        }
        // Prose is held back only while the next group starts to the right of the one just before
        // and above its foot, so that a sentence cut by a column break reaches
        // translation::paragraphs in one list.
        if (i > 0 && !lineGroups::runsOn(groups[i - 1], g))
            flush();
        for (int k = g.first; k < g.end; ++k)
            running << lines[k].words;
    }
    flush();
    return out;
}

QStringList preserved(const LineList& lines, const std::vector<Group>& groups) {
    QStringList out;
    for (const Group& g : groups) {
        if (!out.isEmpty())
            out << QString();
        for (int k = g.first; k < g.end; ++k)
            out << (lines[k].block >= 0 ? spaced(lines[k], g) : lines[k].words);
    }
    return out;
}

// The block's columns: the spans of x that the cells of more than a quarter
// of its rows cover, so that a cell across several columns (a heading, two
// cells read as one) in a row or two does not join them.
QVector<QPair<int, int>> columnsOf(const LineList& lines, const Group& g) {
    const int left = g.box.left();
    // One counter per pixel of the group's width; the loops below clip cells to that range, which
    // keeps the index valid.
    QVector<int> covered(std::max(0, g.box.width()), 0);
    for (int k = g.first; k < g.end; ++k)
        for (const TextCell& cell : cellsOf(lines[k]))
            for (int x = std::max(cell.box.left(), left);
                 x <= std::min(cell.box.right(), g.box.right()); ++x)
                ++covered[x - left];
    // Whole-number division: with 10 rows this is 2, so a pixel must be covered 3 times to count;
    // with fewer than 4 rows it is 0, so once is enough.
    const int few = (g.end - g.first) / 4;
    QVector<QPair<int, int>> spans;
    for (int x = 0; x < covered.size(); ++x) {
        if (covered[x] <= few)
            continue;
        if (!spans.isEmpty() && spans.last().second == left + x - 1)
            spans.last().second = left + x;
        else
            spans << qMakePair(left + x, left + x);
    }
    return spans;
}

} // namespace

QVector<QStringList> table(const LineList& lines) {
    QVector<QStringList> rows;
    const std::vector<Group> groups = groupsOf(lines);
    for (const Group& g : groups) {
        if (!rows.isEmpty())
            rows << QStringList();
        const QVector<QPair<int, int>> columns = columnsOf(lines, g);
        for (int k = g.first; k < g.end; ++k) {
            if (lines[k].block < 0 || lines[k].cells.isEmpty()) {
                rows << QStringList{lines[k].words};
                continue;
            }
            QStringList row;
            for (int c = 0; c < columns.size(); ++c)
                row << QString();
            for (const TextCell& cell : lines[k].cells) {
                // The column its left edge lies in, or the next one.
                int c = 0;
                // With columns 100 to 149 and 200 to 260, a left edge at 160 gives the second, and
                // one at 300 stays in the last.
                while (c + 1 < columns.size() && cell.box.left() > columns[c].second)
                    ++c;
                // Without any columns the row starts with no slots, and row[0] needs one.
                if (row.isEmpty())
                    row << QString();
                row[c] += (row[c].isEmpty() ? QString() : QStringLiteral(" ")) + cell.text;
            }
            // Only trailing blanks go; those before a filled cell hold it in its column.
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
            rows << row;
        }
    }
    return rows;
}

QString text(const LineList& lines, ids::Layout layout) {
    if (!withLayout(lines))
        return joinLines(lines);
    const std::vector<Group> groups = groupsOf(lines);
    QStringList out;
    switch (layout) {
    case ids::Layout::automatic:
        for (const Group& g : groups)
            out += automatic(lines, g);
        break;
    case ids::Layout::paragraphs:
        out = paragraphs(lines, groups);
        break;
    case ids::Layout::preserve:
        out = preserved(lines, groups);
        break;
    case ids::Layout::table:
        for (const QStringList& row : table(lines))
            out << row.join(u'\t');
        break;
    }
    return out.join(u'\n');
}

} // namespace layoutText
