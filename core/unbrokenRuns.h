#pragma once

class QString;

// Runs of text with nowhere to break a line. Qt's usual wrap (at word
// boundaries, anywhere only where a word is wider than the line) scans the
// rest of a word for every line it breaks, so one 100,000-letter word holds
// the window for a second or more. Texts with a run that long (data, a
// hash, a URL pasted many times over) are better broken anywhere.
namespace unbrokenRuns {

// Runs of at least this many characters make a text break anywhere. No word
// of a language comes near it.
constexpr int limit = 1000;

// The longest run of `text` with no line-break opportunity, in UTF-16 units.
int longest(const QString& text);

// Whether `text` holds a run of `limit` or more.
bool hasLong(const QString& text);

} // namespace unbrokenRuns
