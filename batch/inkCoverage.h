#pragma once

#include <QImage>
#include <QRectF>
#include <QVector>

// Whether a PDF page's own text accounts for what the page shows: a scan
// stamped with a page number, or a typed page with a scanned insert, has a
// text layer that covers only a little of the page's ink.
namespace inkCoverage {

// Whether `boxes` (characters' boxes, in the picture's pixels) leave no
// text of the picture unread: at most a tenth of its text-like ink, or less
// than a few characters' worth, outside them. Text-like: long straight runs
// (rules, table borders, frames, filled areas) are not counted, for they
// are not text a layer leaves out. A page without ink is covered.
bool covers(const QImage& picture, const QVector<QRectF>& boxes, double dpi);

} // namespace inkCoverage
