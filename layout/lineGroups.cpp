#include "layout/lineGroups.h"

#include "core/textColumns.h"
#include "translation/paragraphs.h"

#include <algorithm>
#include <cmath>

namespace lineGroups {

namespace {

// A block of this many pieces is measured on its own.
constexpr int ownMeasure = 12;

} // namespace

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

// Each piece at the column its x gives, at least a space after the one
// before. Pieces that touch were one piece of text: the reader's own join
// stands there.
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

bool staysLines(const LineList& lines, const Group& g) {
    return g.rows || g.measure.monospaced || lines[g.first].block < 0;
}

bool runsOn(const Group& before, const Group& g) {
    return g.box.top() < before.box.bottom() && g.box.left() > before.box.right();
}

} // namespace lineGroups
