/*
 * Holds a table that pairs settings keys with spelling functions and walks it once. Each function
 * looks its value up in an identifier list and gives the listed spelling or nothing; that answer
 * decides whether the key stays, is rewritten or is removed. Changes go straight into the
 * QSettings passed in, and the Result tells the caller whether there is something to save and what
 * to report.
 */
#include "settings/choiceCheck.h"

#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/layout.h"
#include "identifiers/translationService.h"
#include "settings/ini.h"

#include <QSettings>

#include <functional>
#include <optional>

namespace choiceCheck {

namespace {

// The identifier `stored` names, in the table's spelling, from `choices`.
template <typename Id>
std::optional<QString> spelled(const QString& stored, const QVector<Id>& choices) {
    for (const Id id : choices) {
        const QString own = ids::idOf(id);
        if (stored.compare(own, Qt::CaseInsensitive) == 0)
            return own;
    }
    return std::nullopt;
}

} // namespace

Result check(QSettings& settings) {
    const ini::IniData& keys = ini::iniData;
    using Spell = std::function<std::optional<QString>(const QString&)>;
    const std::pair<QString, Spell> rows[] = {
        {keys.engine, [](const QString& v) { return spelled(v, ids::allEngines()); }},
        {keys.language, [](const QString& v) { return spelled(v, ids::recognitionLanguages()); }},
        {keys.layout, [](const QString& v) { return spelled(v, ids::allLayouts()); }},
        {keys.translator, [](const QString& v) { return spelled(v, ids::allServices()); }},
        {keys.sourceLanguage,
         [](const QString& v) -> std::optional<QString> {
             // The detection identifier is tried before the languages; the target row below has no
             // such step.
             if (v.compare(ids::detectId(), Qt::CaseInsensitive) == 0)
                 return ids::detectId();
             return spelled(v, ids::translationLanguages());
         }},
        {keys.targetLanguage,
         [](const QString& v) { return spelled(v, ids::translationLanguages()); }},
    };
    Result result;
    for (const auto& [key, spell] : rows) {
        // An absent key is no change: reading it later gives the default.
        if (!settings.contains(key))
            continue;
        const QVariant value = settings.value(key);
        const QString stored = value.toString();
        // QSettings reads an unquoted comma in an INI value as a list, which counts as no choice.
        const std::optional<QString> own =
            value.userType() == QMetaType::QString ? spell(stored) : std::nullopt;
        if (!own) {
            // Such a list has no single text, so the key is named alone; other values are cut to
            // 40 characters.
            result.removed << (stored.isEmpty() ? key : key + QLatin1Char('=') + stored.left(40));
            settings.remove(key);
            result.changed = true;
        } else if (*own != stored) {
            settings.setValue(key, *own);
            result.changed = true;
        }
    }
    return result;
}

} // namespace choiceCheck
