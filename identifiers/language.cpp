/*
 * Turns recognition and translation languages into ids and labels and back, from one table in
 * which a null label marks a language as absent from that chooser. Lookups by value fall back to
 * the first row; those from text give nothing when no row matches. A name is tried as an id, then
 * as a recognition label, then as a translation label, and a translation's source adds detection
 * on top of that.
 */
#include "identifiers/language.h"

#include "identifiers/idRows.h"

namespace ids {

namespace {

struct LanguageRow {
    Language value;
    const char* id;
    const char* recognition; // UTF-8; null when not a recognition language
    const char* translation; // null when not a translation language
};

// In recognition-chooser order, then the languages only translation offers.
const LanguageRow languages[] = {
    {Language::automatic, "auto", "自动", nullptr},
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

QString text(const char* utf8) {
    // Null becomes an empty string, which makes rows::byLabel skip the row.
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

} // namespace

QString idOf(Language language) {
    return QLatin1String(rows::of(languages, language).id);
}

QString recognitionLabel(Language language) {
    return text(rows::of(languages, language).recognition);
}

QString translationLabel(Language language) {
    return text(rows::of(languages, language).translation);
}

QString nameOf(Language language) {
    const LanguageRow& row = rows::of(languages, language);
    // Each row has at least one label, so this is not empty: en gives "英文", and vi, whose
    // recognition label is null, gives "越南语".
    return text(row.recognition ? row.recognition : row.translation);
}

std::optional<Language> languageFromId(const QString& id) {
    return rows::byId(languages, id, Qt::CaseInsensitive);
}

std::optional<Language> recognitionLanguageFromLabel(const QString& label) {
    return rows::byLabel(languages, label, recognitionLabel);
}

std::optional<Language> translationLanguageFromLabel(const QString& label) {
    return rows::byLabel(languages, label, translationLabel);
}

std::optional<Language> languageFromName(const QString& name) {
    if (const auto language = languageFromId(name))
        return language;
    if (const auto language = recognitionLanguageFromLabel(name))
        return language;
    return translationLanguageFromLabel(name);
}

QString detectId() {
    return QStringLiteral("auto");
}

QString detectLabel() {
    return QStringLiteral("自动检测");
}

QString sourceIdOf(const TranslationSource& source) {
    return source ? idOf(*source) : detectId();
}

QString sourceLabelOf(const TranslationSource& source) {
    return source ? translationLabel(*source) : detectLabel();
}

std::optional<TranslationSource> translationSourceFromName(const QString& name) {
    std::optional<TranslationSource> found;
    // Has to come before languageFromName, which would read "auto" as Language::automatic; that
    // has no translation label, so detection would be refused.
    if (name.compare(detectId(), Qt::CaseInsensitive) == 0 || name == detectLabel()) {
        // Fills the outer optional with an empty source, meaning detection; assigning std::nullopt
        // would empty the outer one and report an unknown name.
        found.emplace(std::nullopt);
        return found;
    }
    const std::optional<Language> language = languageFromName(name);
    // Recognition-only languages are turned away: "英文" gives en, which has a translation label,
    // and passes, but "zh+en" gives zhEn, which has none.
    if (language && !translationLabel(*language).isEmpty())
        found.emplace(*language);
    return found;
}

const QVector<Language>& recognitionLanguages() {
    static const QVector<Language> list =
        rows::all(languages, [](const LanguageRow& row) { return row.recognition != nullptr; });
    return list;
}

const QVector<Language>& translationLanguages() {
    // translationOrder is kept apart from the rows, so a language given a translation label there
    // must be added to it too.
    static const QVector<Language> list(std::begin(translationOrder), std::end(translationOrder));
    return list;
}

} // namespace ids
