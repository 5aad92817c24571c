#pragma once

#include <QString>
#include <QStringList>

// Recognised lines are cut where the text wrapped on screen; a translation
// service translates sentences well only when it gets them whole.
namespace translation {

// Joins recognised lines into paragraphs, in order. Lines of a paragraph are
// joined with a space, or with nothing where either side is CJK; a hyphen at a
// line end before a lower-case letter is dropped and the word rejoined.
// A paragraph ends at a blank line (which yields nothing), after a line that
// ends a sentence, and after a line clearly shorter than the longest line
// around it (a heading, a paragraph's last line). A list item starts a
// paragraph; a code-like line is a paragraph of its own. Blanks around each
// line are dropped. Pure: no state, any thread.
QStringList paragraphs(const QStringList& lines);

// Whether a line looks like program code: it ends in ; { or }, starts with a
// closing bracket, a preprocessor line, a comment or a prompt, holds -> :: ==
// != && || or is a call.
bool codeLike(const QString& line);

} // namespace translation
