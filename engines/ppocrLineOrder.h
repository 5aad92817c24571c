#pragma once

#include "engines/ppocrBoxReading.h"
#include "engines/ppocrText.h"

#include <QRect>
#include <QSize>
#include <QTransform>
#include <QVector>

// The lines of a reading put in the order they are read: rows as
// ppocrText::inReadingOrder orders them, columns right to left in bands, the
// boxes of a picture read turned brought back into its own pixels.
namespace ppocrLineOrder {

// The lines' boxes and their cells' through `back`, within `picture`.
void turnBack(QVector<ppocrText::Line>& lines, const QTransform& back, const QRect& picture);

// Rows in reading order (ppocrText::inReadingOrder) and columns in bands,
// right to left, the pieces of a column joined top to bottom; a band beside
// or above the rows (a title) before them.
QVector<ppocrText::Line> inOrder(const QVector<ppocrText::Line>& lines, double tilt);

// The pass's lines in reading order, judged in the picture turned by
// `degrees` (the way it reads), their boxes in the picture's own pixels.
QVector<ppocrText::Line> ordered(ppocrBoxReading::Pass pass, const QSize& picture, int degrees);

} // namespace ppocrLineOrder
