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

// Whether a line read as Latin letters alone, `confidence` unsure, may be
// Cyrillic all the same: all-small or all-capital Cyrillic words come out as
// plausible Latin ("poben (kenan)" for "пробел (кейпад)", "KONPOBKA").
// Only a reading with Russian's data can tell.
bool mayBeCyrillic(const QString& text, float confidence);

// Whether a line read as Chinese holds Han characters that stand for kana
// the reader took for them (力 for カ, 口 for ロ, 二 for ニ…): a Japanese line
// may hide behind it where other lines are Japanese.
bool mayBeJapanese(const QString& text);

// Whether `text` holds hiragana: what no Chinese reading and no look-alike has.
bool holdsHiragana(const QString& text);

} // namespace lineScript
