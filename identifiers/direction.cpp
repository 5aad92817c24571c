/*
 * Converts a translation direction to and from its id form and its label form. Both parsers share
 * fromHalves() and differ only in the separator and the language lookup they pass.
 */
#include "identifiers/direction.h"

#include <QStringList>

namespace ids {

namespace {

const QString arrow = QStringLiteral("→");

std::optional<Direction> fromHalves(const QStringList& halves,
                                    std::optional<Language> (*parse)(const QString&)) {
    // "en>zh" gives two halves; "en" gives one and "en>zh>en" three, and both are turned down.
    if (halves.size() != 2)
        return std::nullopt;
    const std::optional<Language> source = parse(halves.at(0));
    const std::optional<Language> target = parse(halves.at(1));
    // A language without a translation label is no translation language, so a known id alone is
    // not enough.
    if (!source || !target || translationLabel(*source).isEmpty() ||
        translationLabel(*target).isEmpty())
        return std::nullopt;
    return Direction{*source, *target};
}

} // namespace

QString idOf(Direction direction) {
    return idOf(direction.source) + QLatin1Char('>') + idOf(direction.target);
}

std::optional<Direction> directionFromId(const QString& id) {
    return fromHalves(id.split(QLatin1Char('>')), languageFromId);
}

std::optional<Direction> directionFromLabel(const QString& label) {
    return fromHalves(label.split(arrow), languageFromName);
}

QString labelOf(Direction direction) {
    return nameOf(direction.source) + arrow + nameOf(direction.target);
}

} // namespace ids
