/*
 * Closes up stray spaces around punctuation in a line of code by four replacements run in turn;
 * other lines come back unchanged.
 */
#include "engines/codeSpacing.h"

#include <QRegularExpression>

namespace codeSpacing {

QString mended(const QString& line, bool code) {
    if (!code)
        return line;
    // A non-space must come before the run, so indentation ahead of a bracket stays.
    static const QRegularExpression before(QStringLiteral("(?<=\\S) +(?=[;,)\\]])"));
    static const QRegularExpression after(QStringLiteral("(?<=[(\\[]) +(?=\\S)"));
    static const QRegularExpression closing(QStringLiteral("\\* /(?= |$)"));
    static const QRegularExpression opening(QStringLiteral("(?<=^| )/ \\*"));
    QString out = line;
    out.replace(before, QString());
    out.replace(after, QString());
    out.replace(closing, QStringLiteral("*/"));
    out.replace(opening, QStringLiteral("/*"));
    return out;
}

} // namespace codeSpacing
