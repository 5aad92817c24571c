#pragma once

#include "engines/lineList.h"

#include <QRect>
#include <QVector>

#include <functional>

class QImage;

// A page with columns of Chinese or Japanese, read by a reader that takes a
// picture as one block: each column on its own (the vertical models want a
// crop of one column), the rest of the page, its columns painted out, as rows.
namespace tesseractColumns {

using Reader = std::function<LineList(const QImage&)>;

// The page's lines: its columns (`columns`, boxes in its pixels) read with
// `column`, right to left in bands, each column one line; the rows with
// `rows`. A band beside or above the rows (a title) comes before them, one
// below them after; blocks are numbered in reading order.
LineList read(const QImage& page, const QVector<QRect>& columns, const Reader& column,
              const Reader& rows);

} // namespace tesseractColumns
