#pragma once

#include <QString>

// Text that came from outside (a service's answer, a file, a picture, a code,
// standard input), made fit to reach a terminal, a box, the overlay or the
// history: nothing in it can steer a terminal or reorder what the user sees.
namespace safeText {

// Line breaks ("\r\n" and "\r" become "\n") and tabs stay. A NUL becomes a
// space, so nothing after it is lost; other C0 and C1 control characters are
// dropped, and so are the bidi embeddings, overrides and isolates
// (U+202A–U+202E, U+2066–U+2069).
QString shown(const QString& text);

// Whether shown() drops the character: C0 and C1 controls, DEL, the bidi
// embeddings, overrides and isolates (line breaks and tabs it keeps).
bool steers(char16_t u);

// A name from outside (a file's) on one line, nothing of it lost: line
// breaks, tabs, the other control characters and the bidi marks shown()
// drops are written as \n, \t, \r, \xHH and \uHHHH.
QString name(const QString& text);

// A service's own words for a cause: shown(), on one line, cut to `limit`
// characters with "…".
QString message(const QString& text, int limit = 200);

} // namespace safeText
