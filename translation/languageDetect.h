#pragma once

#include "identifiers/language.h"

#include <QString>

// The language of a text from the scripts it is written in, for 自动检测.
// Most scripts name their language outright (kana Japanese, hangul Korean,
// Thai, Tibetan, Cyrillic Russian or Ukrainian, the Arabic script Uyghur,
// Chinese characters Chinese). Latin letters are shared by many languages:
// a few telling letters give a guess, and the answer says it is one, so
// that a service that detects languages itself is asked to.
namespace translation {

struct Detected {
    ids::Language language = ids::Language::en; // the guess when not sure
    bool sure = false;
};

Detected detectLanguage(const QString& text);

} // namespace translation
