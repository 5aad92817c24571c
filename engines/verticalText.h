#pragma once

#include <QRect>
#include <QVector>

// Chinese and Japanese set in columns: characters top to bottom, columns right
// to left. The detector finds a column as a box much taller than wide; these
// say which boxes are columns and in what order they are read.
namespace verticalText {

// Whether a text box holds a column: at least 1.5 times as tall as wide (as
// PaddleOCR turns its crops) and wide enough to hold a character.
bool isColumn(const QRect& box);

// Columns in reading order, as indices into `columns`: bands of columns that
// stand side by side, top to bottom, each band's columns right to left.
QVector<QVector<int>> bands(const QVector<QRect>& columns);

// Where the bands go among horizontal lines `text` (their boxes) of the same
// picture: a band beside or above the text (a title, a heading) is read before
// it, one wholly below it after it. True for each band read first.
QVector<bool> readFirst(const QVector<QVector<int>>& bands, const QVector<QRect>& columns,
                        const QVector<QRect>& text);

} // namespace verticalText
