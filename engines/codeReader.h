#pragma once

#include "engines/lineList.h"

class QImage;

// QR codes and barcodes in a recognised region, read in this process. Their
// text is only ever handed back as lines: nothing in it is opened or followed.
namespace codeReader {

// The codes in the picture, top to bottom and left to right, as lines with
// fromCode set, the code's box and confidence 1. A code holding several lines
// gives several records with the same box. Control characters and direction
// overrides are dropped: the text goes to terminals and the clipboard.
LineList read(const QImage& picture);

// An engine's answer with the codes of the same picture: the codes first, then
// the text lines, less those lying mostly inside a code (an engine reads a
// code's squares as noise). An answer with no text (emptyResult()) gives the
// codes alone; without codes the answer stays as it is.
LineList withCodes(const LineList& codes, const LineList& text);

// How many records of `lines` came from codes.
int codeCount(const LineList& lines);

} // namespace codeReader
