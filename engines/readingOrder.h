#pragma once

#include <QRect>
#include <QVector>

// The order a reader takes the text boxes of a picture in, from their places
// alone: blocks top to bottom, prose columns one after the other, and within a
// block rows top to bottom, each row's boxes left to right. Rows whose boxes
// line up across a gap (tables, label and value dialogs, menus) stay rows;
// prose columns are never read across.
namespace readingOrder {

// One block: its rows, each the indices (into the boxes given) of the boxes
// that share that row, left to right.
struct Block {
    QRect box;
    QVector<QVector<int>> rows;
};

QVector<Block> blocks(const QVector<QRect>& boxes);

// Whether two boxes share a row: each one's vertical middle inside the other,
// or for a box under 3/5 of the other's height, its middle inside the other.
bool sameRow(const QRect& a, const QRect& b);

} // namespace readingOrder
