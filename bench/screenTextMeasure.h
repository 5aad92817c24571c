#pragma once

#include "identifiers/language.h"

#include <QString>
#include <QStringList>

#include <optional>

// One reader of the screen-text bench, in a process of its own so that its
// memory is its own: it reads every picture and prints a PICTURE line per
// picture and a SUMMARY line, which the parent turns into the table.
namespace screenTextMeasure {

int measure(const QString& reader, const QStringList& folders, bool quick,
            std::optional<ids::Language> chosen);

} // namespace screenTextMeasure
