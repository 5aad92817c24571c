#include "engines/lineScript.h"

#include <QStringList>

namespace lineScript {

namespace {

bool isWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60);
}

bool isHan(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF);
}

// Lines shorter than this many character cells say too little.
constexpr double fewestCells = 4;
// A Chinese or English line fills its box: about one wide character per
// cell of the box's height, two narrow ones. Read text filling less than this
// share lost characters the reader does not know.
constexpr double leastFill = 0.55;

} // namespace

Script guess(const QString& text, QSize box) {
    if (box.height() <= 0)
        return Script::hanOrLatin;
    const double cells = double(box.width()) / box.height();
    if (cells < fewestCells)
        return Script::hanOrLatin;
    double filled = 0;
    int han = 0;
    int japaneseMarks = 0;
    int asciiMarks = 0;
    bool greek = false;
    for (const char32_t c : text.toUcs4()) {
        if (isHan(c))
            ++han;
        if ((c >= 0x3001 && c <= 0x3002) || (c >= 0x300C && c <= 0x300F) ||
            (c >= 0x3040 && c <= 0x30FF))
            ++japaneseMarks;
        if (c == U',' || c == U'.')
            ++asciiMarks;
        if (c >= 0x0370 && c <= 0x03FF)
            greek = true;
        filled += isWide(c) ? 1 : c == U' ' ? 0.3 : 0.55;
    }
    if (filled / cells < leastFill) {
        // Japanese keeps its kanji and its own punctuation (、。) among the
        // lost kana; Hangul leaves a few stray characters between the
        // ASCII commas and full stops Korean is written with.
        if (japaneseMarks > 0 || (han >= 2 && asciiMarks == 0))
            return Script::japanese;
        return Script::korean;
    }
    // Cyrillic read as Latin: "HaCTpoukH coxpaHeHbl", capitals after small
    // letters in most words, often a Greek look-alike (Φ for Ф).
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    int inner = 0;
    for (const QString& word : words) {
        for (int i = 1; i < word.size(); ++i) {
            if (word[i - 1].isLower() && word[i].isUpper()) {
                ++inner;
                break;
            }
        }
    }
    if (words.size() >= 3 && (2 * inner > words.size() || (greek && 3 * inner >= words.size())))
        return Script::cyrillic;
    return Script::hanOrLatin;
}

ids::Language languageOf(Script script) {
    switch (script) {
    case Script::japanese:
        return ids::Language::ja;
    case Script::korean:
        return ids::Language::ko;
    case Script::cyrillic:
        return ids::Language::ru;
    case Script::hanOrLatin:
        break;
    }
    return ids::Language::zhEn;
}

bool holds(const QString& text, Script script) {
    int letters = 0;
    int own = 0;
    for (const char32_t c : text.toUcs4()) {
        const bool kana = c >= 0x3040 && c <= 0x30FF;
        const bool hangul = (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF);
        const bool cyrillic = c >= 0x0400 && c <= 0x04FF;
        if (!QChar::isLetter(c))
            continue;
        ++letters;
        if ((script == Script::japanese && kana) || (script == Script::korean && hangul) ||
            (script == Script::cyrillic && cyrillic))
            ++own;
    }
    // Japanese mixes kanji with its kana; the others are mostly their own letters.
    if (script == Script::japanese)
        return own > 0;
    return letters > 0 && 2 * own >= letters;
}

} // namespace lineScript
