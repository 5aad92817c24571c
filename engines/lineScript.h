#pragma once

#include "identifiers/language.h"

#include <QSize>
#include <QString>

// Which script a line read by the Chinese and English reader was plainly
// written in, from what that reader made of it. It has no kana, Hangul or
// Cyrillic: it drops kana and Hangul, so the text falls far short of the box,
// and turns Cyrillic into Latin and Greek look-alikes with capitals inside words.
namespace lineScript {

enum class Script { hanOrLatin, japanese, korean, cyrillic };

// `text` as read in a box of `box` pixels (one line, horizontal).
Script guess(const QString& text, QSize box);

// The recognition language that reads `script` (日语); zhEn for hanOrLatin.
ids::Language languageOf(Script script);

// Whether `text` holds the letters of `script`: a reading worth keeping.
bool holds(const QString& text, Script script);

} // namespace lineScript
