#pragma once

#include <QRect>
#include <QVector>

class QImage;

// The columns of a page, found from its ink: Tesseract reads a picture as one
// block of lines, and where columns stand side by side their lines, at
// heights of their own, come out mixed (three columns of Chinese at 87 %
// CER). Read one by one they read as well as a single column.
namespace pageColumns {

// A blank strip at least this many text heights wide, running through a
// band of the page, parts two columns (gutters measured 1.3 to 2 line
// heights; word gaps stay under one).
constexpr double gutterHeights = 1.5;
// Blank rows at least this many text heights high part bands, each of which
// may have columns of its own (a heading above two columns, a caption
// below); the gaps between paragraphs, under one, do not.
constexpr double bandHeights = 1.2;

// The parts of `grey` (Format_Grayscale8) to read one by one, in its
// pixels: the columns of each band whose lines do not line up with their
// neighbours', a band without such columns whole, and bands without them
// next to each other together. One part, the whole
// picture, when nothing stands side by side. `textHeight`: the height of a
// line of its text; 0 gives the whole picture.
QVector<QRect> parts(const QImage& grey, int textHeight);

// The height of a line of `grey`'s text, 0 without text: the median height
// of the bands of inked rows in narrow upright strips of it, so that columns
// whose lines stand at heights of their own, or the rules of a table that
// join its rows, do not make one tall band of them.
int lineHeight(const QImage& grey);

} // namespace pageColumns
