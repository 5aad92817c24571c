/*
 * Builds the two fixed one-record answers and joins lines into text; an empty list joins to an
 * empty string.
 */
#include "engines/lineList.h"

#include <QStringList>

LineList emptyResult() {
    return {LineRecord{QString()}};
}

LineList tooSmallResult() {
    return {LineRecord{QStringLiteral("截图范围太小")}};
}

QString joinLines(const LineList& lines) {
    QStringList texts;
    for (const LineRecord& line : lines)
        texts << line.words;
    return texts.join(QLatin1Char('\n'));
}
