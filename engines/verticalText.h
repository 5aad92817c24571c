#pragma once

#include <QRect>
#include <QString>
#include <QVector>

// Chinese and Japanese set in columns: characters top to bottom, columns right
// to left. The detector finds a column as a box much taller than wide, at
// times in pieces (split at a punctuation mark, a character on its own); these
// say which boxes are columns and in what order they are read.
namespace verticalText {

// Whether a text box holds a column: at least 1.5 times as tall as wide (as
// PaddleOCR turns its crops) and wide enough to hold a character.
bool isColumn(const QRect& box);

// Whether `b` carries on the column of `a`: in line with it, at most a
// character's width below or above it (a column found in two pieces).
bool continues(const QRect& a, const QRect& b);

// Whether a box of one or two characters that is no column by its shape
// belongs to one of `columns`: as wide as it, in line with it and next to it.
bool belongsToColumn(const QRect& box, const QVector<QRect>& columns);

// The punctuation of a column as the recogniser reads it turned to lie as a
// row, made what it is: set in the upper right of its cell, "，" comes out
// as "’", "。" as "°", "；" as "·’".
QString columnPunctuation(const QString& read);

// Columns side by side, read right to left, each column's pieces top to
// bottom (indices into the boxes given).
struct Band {
    QVector<QVector<int>> columns;
    QRect box;
};

// The bands of columns in reading order, top to bottom.
QVector<Band> bands(const QVector<QRect>& boxes);

// Where the bands go among horizontal lines `text` (their boxes) of the same
// picture: a band beside or above the text (a title, a heading) is read before
// it, one wholly below it after it. True for each band read first.
QVector<bool> readFirst(const QVector<Band>& bands, const QVector<QRect>& text);

} // namespace verticalText
