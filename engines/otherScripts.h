#pragma once

#include "engines/lineList.h"
#include "engines/ppocrText.h"
#include "identifiers/language.h"

#include <QString>
#include <QVector>

class QImage;

// Lines PP-OCR cannot read for their script: it knows Han characters and
// Latin letters only, drops kana and Hangul and turns Cyrillic into Latin
// look-alikes. Such lines, and the boxes it found but could not read at all,
// are read again by Tesseract for the script they plainly are in.
namespace otherScripts {

// Reads again, in place, the lines of `picture` (PP-OCR's reading of it, in
// its pixels) that are plainly in another script than `language`'s, with
// that script's data: Tesseract's vertical model for columns. A line whose
// reading holds the script's letters takes it; an unread box that none of its
// candidate scripts can read stays unread. Returns what the user should be
// told: the packages to install for scripts whose data is missing, or nothing.
QString reread(const QImage& picture, ids::Language language, QVector<ppocrText::Line>& lines);

// Under 自动 with Tesseract alone: the lines of `picture` it read as Chinese
// and English unsurely (other scripts come out as unsure garbage) read again
// as Japanese, Korean and Russian, the surest reading that holds its script
// kept when surer than the first. Returns the packages to install, as reread().
QString rereadUnsure(const QImage& picture, LineList& lines);

} // namespace otherScripts
