#pragma once

#include "engines/lineList.h"

// A PDF page's own text beside what a reader read on the page: where the
// page's text has a line, its exact words stand instead of the reading.
namespace ownText {

// Whether most of `box` lies under one of `lines`' boxes (or most of one of
// theirs under it).
bool heldBy(const QRect& box, const LineList& lines);

// The lines `read` in their reading order, each one `own` holds given as
// own's lines there (each once), and own's lines that no reading met at the
// end: a typed page with a photo keeps its exact text, a scan stamped with a
// page number gains its body.
LineList merged(const LineList& read, const LineList& own);

} // namespace ownText
