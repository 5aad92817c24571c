#include "engines/lineScript.h"

#include <QStringList>
#include <QVector>

#include <algorithm>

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

// Cyrillic read as Latin comes out at 0.7-0.9; Latin text and code at 0.95 and more.
constexpr float unsureLatin = 0.9f;
// All-small or all-capital Cyrillic words read as Latin ones at up to 0.95;
// four in five English lines of screen text read surer than this.
constexpr float sureLatin = 0.96f;
// Lines shorter than this many character cells say too little.
constexpr double fewestCells = 4;
// A Chinese or English line fills its ink: about one wide character per
// cell of the ink's height, two narrow ones. Read text filling less than this
// share lost characters the reader does not know. Set generously: a line
// taken for another script is kept as read unless that script's reader finds
// its letters.
constexpr double leastFill = 0.7;

// Cyrillic read as Latin: "HaCTpoukH coxpaHeHbl", capitals after small
// letters in most words, often a Greek look-alike (Φ for Ф). A Russian line
// gives a Han character now and then (中 for ф), never two: a line with
// more is Chinese, its options ("[-acdfhlLnNrtvV]") capitals inside words.
bool looksCyrillic(const QString& text, bool greek, float confidence, int han) {
    if (han >= 2)
        return false;
    // Words that Latin text does not have: a capital after a small letter,
    // digits among three letters or more ("06beKT" for "объект").
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    int inner = 0;
    int odd = 0;
    int most = 0; // capitals inside one word
    for (const QString& word : words) {
        int capitals = 0;
        int letters = 0;
        bool digits = false;
        for (int i = 0; i < word.size(); ++i) {
            letters += word[i].isLetter() ? 1 : 0;
            digits = digits || word[i].isDigit();
            if (i > 0 && word[i - 1].isLower() && word[i].isUpper())
                ++capitals;
        }
        inner += capitals > 0 ? 1 : 0;
        odd += capitals > 0 || (digits && letters >= 3) ? 1 : 0;
        most = std::max(most, capitals);
    }
    if (words.size() >= 3 && (2 * inner > words.size() || (greek && 3 * inner >= words.size())))
        return true;
    // Read unsurely (Latin text and code's camelCase read at 0.95 and more):
    // a third of the words odd, or a word or two with capitals inside again
    // and again ("KnaccWcWuμpoBaHO").
    if (confidence < unsureLatin && !words.isEmpty() &&
        ((words.size() >= 3 && 3 * odd >= words.size()) ||
         (words.size() < 3 && 2 * inner >= words.size() && most >= 2)))
        return true;
    return false;
}

} // namespace

Script guess(const QString& text, QSize box, float confidence) {
    if (box.height() <= 0)
        return Script::hanOrLatin;
    // Chinese has no kana: any kana read (bar the middle dot) is Japanese's.
    const QVector<uint> characters = text.toUcs4();
    if (std::any_of(characters.begin(), characters.end(),
                    [](uint c) { return c >= 0x3041 && c <= 0x30FF && c != 0x30FB; }))
        return Script::japanese;
    // Nor Cyrillic: a Cyrillic letter read among Latin look-alikes ("KOИPOBKA").
    if (std::any_of(characters.begin(), characters.end(),
                    [](uint c) { return c >= 0x0400 && c <= 0x04FF; }))
        return Script::cyrillic;
    const double cells = double(box.width()) / box.height();
    if (cells < fewestCells)
        return Script::hanOrLatin;
    double filled = 0;
    int han = 0;
    int japaneseMarks = 0;
    int asciiMarks = 0;
    bool greek = false;
    int latin = 0;
    int letters = 0;
    for (const char32_t c : text.toUcs4()) {
        if (isHan(c))
            ++han;
        if (QChar::isLetter(c)) {
            ++letters;
            latin += c < 0x0250 ? 1 : 0;
        }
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
        // Cyrillic comes out as Latin, mostly at its own width.
        if (2 * latin > letters && looksCyrillic(text, greek, confidence, han))
            return Script::cyrillic;
        // Japanese keeps its kanji and its own punctuation (、。) among the
        // lost kana; Hangul leaves a few stray characters between the
        // ASCII commas and full stops Korean is written with.
        if (japaneseMarks > 0 || (han >= 2 && asciiMarks == 0))
            return Script::japanese;
        return Script::korean;
    }
    return looksCyrillic(text, greek, confidence, han) ? Script::cyrillic : Script::hanOrLatin;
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
    // Japanese mixes kanji with its kana (a quarter of the letters at least
    // in a line of prose or a message), Korean its syllables with Latin words
    // ("SELinux를"), Russian is mostly its own letters. Korean read as
    // Japanese gives kanji with a stray kana.
    if (script == Script::japanese)
        return own > 0 && 4 * own >= letters;
    if (script == Script::korean)
        return own > 0 && 3 * own >= letters;
    return letters > 0 && 2 * own >= letters;
}

bool mayBeCyrillic(const QString& text, float confidence) {
    if (confidence >= sureLatin)
        return false;
    int letters = 0;
    for (const char32_t c : text.toUcs4()) {
        // Greek and Cyrillic letters among them are look-alikes read right.
        const bool alike = (c >= 0x0370 && c <= 0x03FF) || (c >= 0x0400 && c <= 0x04FF);
        if (c >= 0x0250 && !alike && c != U'«' && c != U'»' && !(c >= 0x2000 && c <= 0x206F))
            return false; // Han, kana: guess() has judged those
        letters += QChar::isLetter(c) && (c < 0x0250 || alike) ? 1 : 0;
    }
    return letters >= 3;
}

bool mayBeJapanese(const QString& text) {
    // Han characters shaped like katakana: カ ロ エ ニ ト タ ハ.
    static const QString lookAlikes = QStringLiteral("力口工二卜夕八");
    int han = 0;
    int alike = 0;
    for (const char32_t c : text.toUcs4()) {
        han += isHan(c) ? 1 : 0;
        alike += c < 0x10000 && lookAlikes.contains(QChar(char16_t(c))) ? 1 : 0;
    }
    return alike > 0 && han >= 2;
}

bool holdsHiragana(const QString& text) {
    const QVector<uint> characters = text.toUcs4();
    return std::any_of(characters.begin(), characters.end(),
                       [](uint c) { return c >= 0x3041 && c <= 0x309F; });
}

} // namespace lineScript
