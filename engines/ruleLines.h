#pragma once

class QImage;

// Rules drawn around and between text: a table's lines, the borders of a
// dialog's fields, underlines. Tesseract takes them for text (a ruled table
// read at 87-92 % CER, a dialog of fields lost most of its lines), so they
// are painted over in the background before it reads.
namespace ruleLines {

// A rule is a run of ink at least this many text heights long (and a
// quarter of one thick at most): strokes of characters are shorter, the
// long dash "——" two heights.
constexpr double longest = 3;
// Rules are often lighter than text (grey borders on white).
constexpr int ruleContrast = 32;

// `grey` (Format_Grayscale8) with its rules in its background grey: long
// thin runs of ink across or down, and the short sides of boxes whose long
// sides are rules (a field's border). `textHeight` is the height of a line
// of its text; 0 leaves the picture as it is. A filled area (a selected row,
// a button) is no rule: only thin runs go.
QImage erased(const QImage& grey, int textHeight);

} // namespace ruleLines
