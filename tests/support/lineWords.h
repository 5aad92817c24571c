#pragma once

#include "engines/lineList.h"

#include <QStringList>

namespace testSupport {

// The lines' texts, for comparing a reader's answer with what was drawn.
inline QStringList words(const LineList& lines) {
    QStringList out;
    for (const LineRecord& line : lines)
        out << line.words;
    return out;
}

} // namespace testSupport
