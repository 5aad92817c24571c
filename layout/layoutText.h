#pragma once

#include "engines/lineList.h"
#include "identifiers/layout.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The offline readers' lines as text in each layout (排版), from their
// blocks and cells:
// - 自动: a line per row in reading order; monospaced text (code) keeps its
//   indentation and the columns of its pieces.
// - 合并段落: the lines of each paragraph joined (translation::paragraphs);
//   rows of several cells (tables, dialogs) and code stay lines. A paragraph
//   may run on from the foot of one column to the head of the next.
// - 保留排版: leading spaces and gaps from the x positions, blank lines
//   between blocks.
// - 表格: the cells of a row apart by tabs, in the columns of their block,
//   so that a paste into a spreadsheet lands in cells; an empty row between
//   blocks.
// Lines without a block (the online engines' answers, codes read) stay as
// they are, in every layout. Pure: no state, any thread.
namespace layoutText {

QString text(const LineList& lines, ids::Layout layout);

// 表格's rows, each its cells (an empty cell where a row has nothing in a
// column of its block); an empty row between blocks.
QVector<QStringList> table(const LineList& lines);

} // namespace layoutText
