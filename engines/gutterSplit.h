#pragma once

#include <QRect>
#include <QVector>

// The detector sees the lines of two columns that share a row as one line
// when the gutter between them is narrow, and a box may reach far into the
// gutter. Both would have the reading order read across the columns, so a
// detected box is cut where a gutter runs through it and trimmed to its ink.
namespace gutterSplit {

// Columns [left, right) of a box.
struct Span {
    int left;
    int right;
    bool operator==(const Span& other) const { return left == other.left && right == other.right; }
};

// A blank run at least this many box heights wide is a gutter: word gaps,
// justified ones too, stay under half a box height; the gutters of the
// column layouts measured were 1.3 to 2 box heights.
constexpr double gutterHeights = 1.2;
// Blank columns kept beside the ink of a span, in box heights: a little more
// than the detector's own (0.05 to 0.25 on screen text), so that most boxes
// stay as found and the edges of those trimmed line up with the others'.
constexpr double marginHeights = 0.25;

// The spans of a box of `height` whose columns are blank as `blank` says:
// cut at every gutter, each span keeping at most its margin of blank columns
// beside its ink. A box without ink is one span, whole.
QVector<Span> spans(const QVector<bool>& blank, int height);

// Which of the boxes to keep once they are cut: a box that lies mostly
// (coveredShare of its area) inside a larger one is that line found twice
// (tiles of the detector both saw it, one of them together with its
// neighbour across the gutter), and goes.
constexpr double coveredShare = 0.7;
QVector<bool> kept(const QVector<QRect>& boxes);

} // namespace gutterSplit
