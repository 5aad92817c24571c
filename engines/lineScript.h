#pragma once

#include "identifiers/language.h"

#include <QSize>
#include <QString>

// Which script a line read by the Chinese and English reader was plainly
// written in, from what that reader made of it. It has no kana, Hangul or
// Cyrillic: it drops kana and Hangul, so the text falls far short of the ink,
// and turns Cyrillic into Latin and Greek look-alikes with capitals inside words.
namespace lineScript {

enum class Script { hanOrLatin, japanese, korean, cyrillic };

// `text` as read from a line whose ink spans `ink` pixels (along the line: a
// column's turned), with the reader's `confidence`.
Script guess(const QString& text, QSize ink, float confidence = 1);

// The recognition language that reads `script` (日语); zhEn for hanOrLatin.
ids::Language languageOf(Script script);

// Whether `text` holds the letters of `script`: a reading worth keeping.
bool holds(const QString& text, Script script);

} // namespace lineScript
