#include "engines/latinPunctuation.h"

#include "core/textColumns.h"

namespace latinPunctuation {

namespace {

// The ASCII form of a full-width mark that has one here, else 0.
char asciiOf(QChar c) {
    switch (c.unicode()) {
    case 0xFF0C:
        return ',';
    case 0xFF1B:
        return ';';
    case 0xFF1A:
        return ':';
    case 0xFF01:
        return '!';
    case 0xFF1F:
        return '?';
    case 0xFF08:
        return '(';
    case 0xFF09:
        return ')';
    case 0xFF3B:
        return '[';
    case 0xFF3D:
        return ']';
    default:
        return 0;
    }
}

// Whether the nearest character on that side, spaces passed over, is Chinese
// (wide); at the line's end, whether the line holds Chinese at all.
bool wideSide(const QString& line, int from, int step) {
    for (int i = from; i >= 0 && i < line.size(); i += step) {
        const QChar c = line.at(i);
        if (c.isSpace() || asciiOf(c))
            continue;
        return textColumns::wide(c.unicode());
    }
    for (const QChar c : line)
        if (textColumns::wide(c.unicode()) && !asciiOf(c))
            return true;
    return false;
}

} // namespace

QString mended(const QString& line) {
    QString out;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const char ascii = asciiOf(c);
        if (!ascii || wideSide(line, i - 1, -1) || wideSide(line, i + 1, 1)) {
            out += c;
            continue;
        }
        out += QLatin1Char(ascii);
        const bool spaced = ascii == ',' || ascii == ';' || ascii == ':';
        if (spaced && i + 1 < line.size() && line.at(i + 1).isLetter())
            out += u' ';
    }
    return out;
}

} // namespace latinPunctuation
