#pragma once

#include <QString>
#include <QVector>

#include <optional>

// Languages, for recognition and for translation alike, by ISO-like codes:
// "zh" (简体), "zh-Hant" (繁体), "en", "ja"…, "zh+en" for 中英, the
// mixed text the Chinese readers read, and "auto" for 自动. Recognition and translation label
// English differently ("英文" against "英语"); both are display only. See
// engine.h for the other kinds.
namespace ids {

enum class Language {
    automatic, // 自动: each line read for the script it is in (recognition, offline engines)
    zhEn,      // 中英: Chinese and English together (recognition only)
    zh,        // Chinese, simplified
    zhHant,    // Chinese, traditional (recognition, offline engines only)
    en,
    pt,
    fr,
    de,
    it,
    es,
    ru,
    ja,
    ko,
    vi,
    no,
    bo,
    ug,
    za,
    th,
    uk,
    fi,
};

QString idOf(Language language);
// Its name in the recognition-language chooser ("英文"); empty when it is none.
QString recognitionLabel(Language language);
// Its name in the translation table ("英语"); empty when it is none.
QString translationLabel(Language language);
// The recognition label, else the translation label: for messages.
QString nameOf(Language language);

// Case-insensitive: "zh-hant" is zhHant.
std::optional<Language> languageFromId(const QString& id);
// Exact comparison with the labels of one table.
std::optional<Language> recognitionLanguageFromLabel(const QString& label);
std::optional<Language> translationLanguageFromLabel(const QString& label);
// An id or a label of either table ("en", "英文", "英语").
std::optional<Language> languageFromName(const QString& name);

// The source a translation is asked from: a language, or none for 自动检测,
// the language found from the text (and by the service, where it can).
using TranslationSource = std::optional<Language>;
// "auto", and "自动检测" as the source chooser shows it.
QString detectId();
QString detectLabel();
QString sourceIdOf(const TranslationSource& source);
QString sourceLabelOf(const TranslationSource& source);
// "auto" or "自动检测", or a translation language by its id or by a name of
// either table; nothing for anything else.
std::optional<TranslationSource> translationSourceFromName(const QString& name);

// In chooser order: 自动, 中英, 中文, 繁体中文, 英文, … (13).
const QVector<Language>& recognitionLanguages();
// In the translation table's order: 英语, 中文, 日语, … (18).
const QVector<Language>& translationLanguages();

} // namespace ids
