#pragma once

#include <QStringList>

class QSettings;

// The choices' keys (engine, languages, 排版, translation service) hold
// identifiers of this version. Read at start, after labelMigration: an
// identifier in another case is written as the table spells it, and a value
// that names no choice here (a newer version's, a typo, a stray value) is
// removed, so the default takes its place and the file can be saved again.
namespace choiceCheck {

struct Result {
    bool changed = false;
    QStringList removed; // as "key=value", for the start notice
};
Result check(QSettings& settings);

} // namespace choiceCheck
