#pragma once

#include "identifiers/language.h"

#include <QString>
#include <QVector>

#include <optional>

// A translation direction: the pair of languages, source and target. Its
// string form is the two ids around ">" ("en>zh"). Settings keep the two
// languages apart; the direction labels ("英文→中文") are display only.
namespace ids {

struct Direction {
    Language source;
    Language target;

    bool operator==(const Direction& other) const {
        return source == other.source && target == other.target;
    }
    bool operator!=(const Direction& other) const { return !(*this == other); }
};

QString idOf(Direction direction);
std::optional<Direction> directionFromId(const QString& id);
// "英文→中文": each side a language name of either table (languageFromName);
// nothing for a label without one "→" (U+2192) or with a side that names no
// translation language.
std::optional<Direction> directionFromLabel(const QString& label);
// The label as the direction chooser shows it: "英文→中文".
QString labelOf(Direction direction);

} // namespace ids
