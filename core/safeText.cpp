/*
 * Goes through text one UTF-16 unit at a time and keeps control and bidi characters from the
 * display. steers() recognises them, name() spells them out as escapes, shown() drops or replaces
 * them, and message() shortens what shown() returns.
 */
#include "core/safeText.h"

namespace safeText {

bool steers(char16_t u) {
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || (u >= 0x202a && u <= 0x202e) ||
           (u >= 0x2066 && u <= 0x2069);
}

QString name(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u <= 0xff && steers(u))
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else if (steers(u))
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString shown(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // Carriage return, line feed, tab and NUL also satisfy steers(), so their branches must
        // come before it or they would be dropped.
        if (u == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (u == u'\n' || u == u'\t') {
            out += QChar(u);
        } else if (u == 0) {
            out += u' ';
        } else if (steers(u)) {
            continue;
        } else {
            out += QChar(u);
        }
    }
    return out;
}

QString message(const QString& text, int limit) {
    // The ellipsis comes on top of the limit: 250 characters with a limit of 200 give 201.
    const QString line = shown(text).simplified();
    return line.size() > limit ? line.left(limit) + QStringLiteral("…") : line;
}

} // namespace safeText
