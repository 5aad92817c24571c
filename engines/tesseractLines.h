#pragma once

#include "engines/lineList.h"

#include <QVector>

namespace tesseract {
class TessBaseAPI;
}

// What Tesseract recognised, as lines: its words joined into pieces of lines,
// the pieces put in reading order (engines/readingOrder.h).
namespace tesseractLines {

// The recognised lines with their boxes (in the pixels Tesseract read) and
// confidences: the pieces of one row joined by a space, their confidences
// weighted by their characters, each line with its pieces as cells and its
// block (0, 1, … in reading order). The caller holds the model's lock.
QVector<LineRecord> textLines(tesseract::TessBaseAPI& api);

} // namespace tesseractLines
