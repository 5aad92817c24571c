/*
 * Filters text one UTF-16 unit at a time; message() builds its one-line form on top of shown().
 */
#include "core/safeText.h"

namespace safeText {

QString shown(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // A "\r\n" pair is consumed as one break, so "a\r\nb" gives "a\nb" without an empty line
        // between.
        if (u == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (u == u'\n' || u == u'\t') {
            out += QChar(u);
        } else if (u == 0) {
            out += u' ';
        } else if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || (u >= 0x202a && u <= 0x202e) ||
                   (u >= 0x2066 && u <= 0x2069)) {
            continue;
        } else {
            out += QChar(u);
        }
    }
    return out;
}

QString message(const QString& text, int limit) {
    // Whitespace is collapsed before the cut, so runs of blanks don't use up `limit`; a cut result
    // is `limit` + 1 characters long.
    const QString line = shown(text).simplified();
    return line.size() > limit ? line.left(limit) + QStringLiteral("…") : line;
}

} // namespace safeText
