#include "translation/languageDetect.h"

#include <QChar>

namespace translation {

namespace {

using ids::Language;

struct Counts {
    int han = 0;
    int kana = 0;
    int hangul = 0;
    int thai = 0;
    int tibetan = 0;
    int arabic = 0;
    int cyrillic = 0;
    int ukrainian = 0; // і ї є ґ: Cyrillic letters Russian lacks
    int latin = 0;
};

Counts count(const QString& text) {
    Counts c;
    for (int i = 0; i < text.size(); ++i) {
        uint code = text.at(i).unicode();
        if (QChar::isHighSurrogate(text.at(i).unicode()) && i + 1 < text.size()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (!QChar::isLetter(code))
            continue;
        switch (QChar::script(code)) {
        case QChar::Script_Han:
            ++c.han;
            break;
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            ++c.kana;
            break;
        case QChar::Script_Hangul:
            ++c.hangul;
            break;
        case QChar::Script_Thai:
            ++c.thai;
            break;
        case QChar::Script_Tibetan:
            ++c.tibetan;
            break;
        case QChar::Script_Arabic:
            ++c.arabic;
            break;
        case QChar::Script_Cyrillic:
            ++c.cyrillic;
            c.ukrainian += QStringLiteral("іїєґІЇЄҐ").contains(QChar(code));
            break;
        case QChar::Script_Latin:
            ++c.latin;
            break;
        default:
            break;
        }
    }
    return c;
}

bool hasAny(const QString& text, const QString& letters) {
    for (const QChar ch : letters)
        if (text.contains(ch, Qt::CaseInsensitive))
            return true;
    return false;
}

// Latin text: letters only one language of the table uses.
Detected latinGuess(const QString& text) {
    // Vietnamese writes its tones with letters of their own.
    for (const QChar ch : text)
        if ((ch.unicode() >= 0x1EA0 && ch.unicode() <= 0x1EF9) ||
            QStringLiteral("ơưđăƠƯĐĂ").contains(ch))
            return {Language::vi, true};
    if (hasAny(text, QStringLiteral("ß")))
        return {Language::de, false};
    if (hasAny(text, QStringLiteral("ñ¿¡")))
        return {Language::es, false};
    if (hasAny(text, QStringLiteral("ãõ")))
        return {Language::pt, false};
    if (hasAny(text, QStringLiteral("åøæ")))
        return {Language::no, false};
    if (hasAny(text, QStringLiteral("çœèêëîïûù")))
        return {Language::fr, false};
    if (hasAny(text, QStringLiteral("äöü")))
        return {Language::de, false};
    return {Language::en, false};
}

} // namespace

Detected detectLanguage(const QString& text) {
    const Counts c = count(text);
    // Kana appear in every Japanese sentence beside its Chinese characters.
    if (c.kana > 0 && c.kana * 10 >= c.han)
        return {Language::ja, true};
    const struct {
        int letters;
        Language language;
    } scripts[] = {
        {c.hangul, Language::ko},
        {c.thai, Language::th},
        {c.tibetan, Language::bo},
        {c.arabic, Language::ug},
        {c.cyrillic, c.ukrainian ? Language::uk : Language::ru},
    };
    const Language* most = nullptr;
    int mostLetters = 0;
    for (const auto& s : scripts)
        if (s.letters > mostLetters) {
            mostLetters = s.letters;
            most = &s.language;
        }
    // A Chinese character says as much as a Latin word: Chinese text with
    // English names in it is Chinese.
    const int hanWeight = c.han * 4;
    if (hanWeight > 0 && hanWeight >= c.latin && c.han >= mostLetters)
        return {Language::zh, true};
    if (most && mostLetters * 2 >= c.latin)
        return {*most, true};
    if (c.latin > 0)
        return latinGuess(text);
    if (c.han > 0)
        return {Language::zh, true};
    return {Language::en, false};
}

} // namespace translation
