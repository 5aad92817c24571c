#include "settings/labelMigration.h"

#include "identifiers/direction.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/translationService.h"
#include "settings/ini.h"

#include <QSettings>

#include <optional>

namespace labelMigration {

namespace {

// An id stays; a label becomes its id.
template <typename Id>
bool rewrite(QSettings& settings, const QString& key, std::optional<Id> (*fromId)(const QString&),
             std::optional<Id> (*fromLabel)(const QString&)) {
    if (!settings.contains(key))
        return false;
    const QString stored = settings.value(key).toString();
    if (fromId(stored))
        return false;
    const std::optional<Id> id = fromLabel(stored);
    if (!id)
        return false;
    settings.setValue(key, ids::idOf(*id));
    return true;
}

} // namespace

bool migrate(QSettings& settings) {
    const ini::IniData& keys = ini::iniData;
    bool changed = rewrite(settings, keys.engine, ids::engineFromId, ids::engineFromLabel);
    changed =
        rewrite(settings, keys.language, ids::languageFromId, ids::recognitionLanguageFromLabel) ||
        changed;
    changed =
        rewrite(settings, keys.translator, ids::serviceFromId, ids::serviceFromLabel) || changed;
    if (settings.contains(keys.direction)) {
        const std::optional<ids::Direction> direction =
            ids::directionFromLabel(settings.value(keys.direction).toString());
        // A half written before (by hand, or a version between) keeps what
        // it has; the direction gives the other half.
        if (direction && !settings.contains(keys.sourceLanguage))
            settings.setValue(keys.sourceLanguage, ids::idOf(direction->source));
        if (direction && !settings.contains(keys.targetLanguage))
            settings.setValue(keys.targetLanguage, ids::idOf(direction->target));
        // A label no direction has any more is forgotten with it.
        settings.remove(keys.direction);
        changed = true;
    }
    return changed;
}

} // namespace labelMigration
