#pragma once

#include <QRect>
#include <QVector>

class QImage;

// Columns of Chinese or Japanese set top to bottom, found from the ink alone,
// for the readers that have no text detector of their own (Tesseract reads a
// page as one block of rows). A column is a strip of characters one wide,
// stacked with small gaps, that no row of text runs across.
namespace inkColumns {

// The columns' boxes in `picture`'s pixels, each grown a little around its
// ink, in no particular order; nothing for a page of rows.
QVector<QRect> find(const QImage& picture);

} // namespace inkColumns
