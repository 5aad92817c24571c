#pragma once

#include "engines/lineList.h"
#include "layout/charAdvance.h"

#include <QRect>
#include <QStringList>

#include <vector>

// The offline readers' lines cut into the runs the layouts work on: the
// consecutive lines of one block, each measured for monospaced text. Shared
// by the layouts' text and by the places of 截图翻译's paragraphs.
namespace lineGroups {

// Consecutive lines of one block; a line without a block is a group alone.
struct Group {
    int first = 0;
    int end = 0;
    QRect box;
    charAdvance::Measure measure;
    int origin = 0;    // the x of no indentation
    bool rows = false; // most lines have several cells: a table, a dialog
};

std::vector<Group> groupsOf(const LineList& lines);

// Whether any line comes with a block (an offline reader's answer).
bool withLayout(const LineList& lines);

// The line's cells, or the whole line as one when the reader gave none.
QVector<TextCell> cellsOf(const LineRecord& line);

// The line with its indentation and gaps as spaces, from its cells' x.
QString spaced(const LineRecord& line, const Group& g);

// 自动's lines of a group: monospaced text spaced, the rest as read.
QStringList automatic(const LineList& lines, const Group& g);

// Whether a group's lines stay lines in 合并段落 (rows, code, a line
// without a block) rather than being joined into paragraphs.
bool staysLines(const LineList& lines, const Group& g);

// Whether prose group `g` carries on the paragraph of `before`, the prose
// group read just before it: it stands beside it (the next column), not
// below it.
bool runsOn(const Group& before, const Group& g);

} // namespace lineGroups
