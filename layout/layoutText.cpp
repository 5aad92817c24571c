#include "layout/layoutText.h"

#include "core/textColumns.h"
#include "layout/charAdvance.h"
#include "translation/paragraphs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace layoutText {

namespace {

// A block of this many pieces is measured on its own.
constexpr int ownMeasure = 12;

// Consecutive lines of one block; a line without a block is a group alone.
struct Group {
    int first = 0;
    int end = 0;
    QRect box;
    charAdvance::Measure measure;
    int origin = 0; // the x of no indentation
    bool rows = false;
};

QVector<TextCell> cellsOf(const LineRecord& line) {
    if (!line.cells.isEmpty())
        return line.cells;
    return {{line.words, line.box}};
}

std::vector<Group> groupsOf(const LineList& lines) {
    std::vector<Group> groups;
    QVector<TextCell> everything;
    for (int i = 0; i < lines.size();) {
        Group g;
        g.first = i;
        do
            ++i;
        while (i < lines.size() && lines[g.first].block >= 0 &&
               lines[i].block == lines[g.first].block);
        g.end = i;
        int several = 0;
        for (int k = g.first; k < g.end; ++k) {
            g.box |= lines[k].box;
            several += lines[k].cells.size() > 1 ? 1 : 0;
            everything += cellsOf(lines[k]);
        }
        g.rows = 2 * several >= g.end - g.first;
        groups.push_back(g);
    }
    // The whole picture measured, as the blocks of code between its blank
    // lines are too short to tell; a block of many pieces on its own, for a
    // page that mixes code and prose.
    const auto code = [&](int first, int end) {
        int like = 0;
        for (int k = first; k < end; ++k)
            like += translation::codeLike(lines[k].words.trimmed()) ? 1 : 0;
        return 4 * like >= end - first;
    };
    const charAdvance::Measure whole = charAdvance::of(everything, code(0, int(lines.size())));
    for (Group& g : groups) {
        QVector<TextCell> cells;
        for (int k = g.first; k < g.end; ++k)
            cells += cellsOf(lines[k]);
        g.measure =
            cells.size() >= ownMeasure ? charAdvance::of(cells, code(g.first, g.end)) : whole;
        if (g.measure.advance <= 0)
            g.measure = whole;
    }
    // Indentation counts from the leftmost block above or below that spans
    // most of this one, so that a block of indented lines after a blank line
    // stays indented.
    for (Group& g : groups) {
        g.origin = g.box.left();
        for (const Group& other : groups) {
            const int overlap = std::min(g.box.right(), other.box.right()) -
                                std::max(g.box.left(), other.box.left()) + 1;
            if (!other.box.isNull() && 2 * overlap >= g.box.width())
                g.origin = std::min(g.origin, other.box.left());
        }
    }
    return groups;
}

bool withLayout(const LineList& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [](const LineRecord& line) { return line.block >= 0; });
}

// The line with its indentation and gaps as spaces: each piece at the
// column its x gives, at least a space after the one before. Pieces that
// touch were one piece of text: the reader's own join stands there.
QString spaced(const LineRecord& line, const Group& g) {
    const double advance = g.measure.advance;
    if (advance <= 0 || line.box.isNull())
        return line.words;
    const QVector<TextCell> cells = cellsOf(line);
    const auto columnOf = [&](int x) {
        return std::max(0, int(std::lround((x - g.origin) / advance)));
    };
    for (int i = 1; i < cells.size(); ++i)
        if (cells[i].box.left() <= cells[i - 1].box.right() + 1)
            return QString(columnOf(line.box.left()), u' ') + line.words;
    QString out;
    for (const TextCell& cell : cells) {
        const int taken = textColumns::columns(out);
        const int gap = columnOf(cell.box.left()) - taken;
        out += QString(taken == 0 ? std::max(0, gap) : std::max(1, gap), u' ') + cell.text;
    }
    return out;
}

QStringList automatic(const LineList& lines, const Group& g) {
    QStringList out;
    for (int k = g.first; k < g.end; ++k)
        out << (g.measure.monospaced && lines[k].block >= 0 ? spaced(lines[k], g) : lines[k].words);
    return out;
}

QStringList paragraphs(const LineList& lines, const std::vector<Group>& groups) {
    QStringList out;
    QStringList running; // prose lines whose paragraphs may still run on
    const auto flush = [&] {
        out += translation::paragraphs(running);
        running.clear();
    };
    for (int i = 0; i < int(groups.size()); ++i) {
        const Group& g = groups[i];
        if (g.rows || g.measure.monospaced || lines[g.first].block < 0) {
            flush();
            out += automatic(lines, g);
            continue;
        }
        // A block beside the one before (the next column) carries its
        // paragraph on; one below it starts afresh.
        if (i > 0 &&
            !(g.box.top() < groups[i - 1].box.bottom() && g.box.left() > groups[i - 1].box.right()))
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
    QVector<int> covered(std::max(0, g.box.width()), 0);
    for (int k = g.first; k < g.end; ++k)
        for (const TextCell& cell : cellsOf(lines[k]))
            for (int x = std::max(cell.box.left(), left);
                 x <= std::min(cell.box.right(), g.box.right()); ++x)
                ++covered[x - left];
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
                while (c + 1 < columns.size() && cell.box.left() > columns[c].second)
                    ++c;
                if (row.isEmpty())
                    row << QString();
                row[c] += (row[c].isEmpty() ? QString() : QStringLiteral(" ")) + cell.text;
            }
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
            rows << row;
        }
    }
    return rows;
}

QStringList paragraphs(const LineList& lines) {
    if (!withLayout(lines)) {
        QStringList words;
        for (const LineRecord& line : lines)
            words << line.words;
        return translation::paragraphs(words);
    }
    // The rows of tables and dialogs each a paragraph, blank ones left out.
    QStringList out;
    for (const QString& paragraph : paragraphs(lines, groupsOf(lines)))
        if (!paragraph.trimmed().isEmpty())
            out << paragraph.trimmed();
    return out;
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
