#include "identifiers/language.h"

namespace ids {

namespace {

struct LanguageRow {
    Language language;
    const char* id;
    const char* recognition; // UTF-8; null when not a recognition language
    const char* translation; // null when not a translation language
};

// In recognition-chooser order, then the languages only translation offers.
const LanguageRow rows[] = {
    {Language::zhEn, "zh+en", "中英", nullptr},
    {Language::zh, "zh", "中文", "中文"},
    {Language::zhHant, "zh-Hant", "繁体中文", nullptr},
    {Language::en, "en", "英文", "英语"},
    {Language::pt, "pt", "葡萄牙语", "葡萄牙语"},
    {Language::fr, "fr", "法语", "法语"},
    {Language::de, "de", "德语", "德语"},
    {Language::it, "it", "意大利语", "意大利语"},
    {Language::es, "es", "西班牙语", "西班牙语"},
    {Language::ru, "ru", "俄语", "俄语"},
    {Language::ja, "ja", "日语", "日语"},
    {Language::ko, "ko", "韩语", "韩语"},
    {Language::vi, "vi", nullptr, "越南语"},
    {Language::no, "no", nullptr, "挪威语"},
    {Language::bo, "bo", nullptr, "藏语"},
    {Language::ug, "ug", nullptr, "维吾尔语"},
    {Language::za, "za", nullptr, "壮语"},
    {Language::th, "th", nullptr, "泰语"},
    {Language::uk, "uk", nullptr, "乌克兰语"},
    {Language::fi, "fi", nullptr, "芬兰语"},
};

// The translation table's order (tongueTable::language).
const Language translationOrder[] = {
    Language::en, Language::zh, Language::ja, Language::ko, Language::fr, Language::ru,
    Language::es, Language::vi, Language::it, Language::no, Language::bo, Language::ug,
    Language::za, Language::th, Language::uk, Language::de, Language::pt, Language::fi,
};

const LanguageRow& rowOf(Language language) {
    for (const LanguageRow& row : rows)
        if (row.language == language)
            return row;
    return rows[0];
}

QString text(const char* utf8) {
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

} // namespace

QString idOf(Language language) {
    return QLatin1String(rowOf(language).id);
}

QString recognitionLabel(Language language) {
    return text(rowOf(language).recognition);
}

QString translationLabel(Language language) {
    return text(rowOf(language).translation);
}

QString nameOf(Language language) {
    const LanguageRow& row = rowOf(language);
    return text(row.recognition ? row.recognition : row.translation);
}

std::optional<Language> languageFromId(const QString& id) {
    for (const LanguageRow& row : rows)
        if (id.compare(QLatin1String(row.id), Qt::CaseInsensitive) == 0)
            return row.language;
    return std::nullopt;
}

std::optional<Language> recognitionLanguageFromLabel(const QString& label) {
    for (const LanguageRow& row : rows)
        if (row.recognition && label == QString::fromUtf8(row.recognition))
            return row.language;
    return std::nullopt;
}

std::optional<Language> translationLanguageFromLabel(const QString& label) {
    for (const LanguageRow& row : rows)
        if (row.translation && label == QString::fromUtf8(row.translation))
            return row.language;
    return std::nullopt;
}

std::optional<Language> languageFromName(const QString& name) {
    if (const auto language = languageFromId(name))
        return language;
    if (const auto language = recognitionLanguageFromLabel(name))
        return language;
    return translationLanguageFromLabel(name);
}

const QVector<Language>& recognitionLanguages() {
    static const QVector<Language> list = [] {
        QVector<Language> out;
        for (const LanguageRow& row : rows)
            if (row.recognition)
                out << row.language;
        return out;
    }();
    return list;
}

const QVector<Language>& translationLanguages() {
    static const QVector<Language> list(std::begin(translationOrder), std::end(translationOrder));
    return list;
}

} // namespace ids
