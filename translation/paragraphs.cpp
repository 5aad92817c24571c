/*
 * Rebuilds paragraphs from lines that were cut by wrapping. Blank lines divide the input into
 * runs, and addRun() goes through each run once, joining lines to an open paragraph until a line's
 * content or width says it ended. Widths are compared within one run, so a narrow column is not
 * judged by a wide one elsewhere.
 */
#include "translation/paragraphs.h"

#include "core/textColumns.h"

#include <QRegularExpression>
#include <QVector>

#include <algorithm>

namespace translation {

bool codeLike(const QString& line) {
    static const QRegularExpression code(QStringLiteral(
        "[{};]$|^[}\\]]|^(?:#include|#define|//|/\\*|\\$ |>>> )|->|::|==|!=|&&|\\|\\||"
        "\\b[A-Za-z_]\\w*\\([^()]*\\)[;{]?$"));
    return code.match(line).hasMatch();
}

namespace {

// A line under this share of the longest line around it did not wrap: the
// text ended there.
constexpr double shortLine = 0.7;

// Two UTF-16 units are enough for a character stored as a surrogate pair; an empty string gives 0.
uint firstCodePoint(const QString& s) {
    const QVector<uint> ucs4 = s.left(2).toUcs4();
    return ucs4.isEmpty() ? 0 : ucs4.first();
}

uint lastCodePoint(const QString& s) {
    const QVector<uint> ucs4 = s.right(2).toUcs4();
    return ucs4.isEmpty() ? 0 : ucs4.last();
}

// Scripts written without blanks between words, and their punctuation.
bool unspaced(uint c) {
    // Tested by range because much of this punctuation belongs to no single script, which the
    // script test below would miss.
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF))
        return true;
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Han || script == QChar::Script_Hiragana ||
           script == QChar::Script_Katakana;
}

// Closing quotes and brackets are skipped first, so a line ending in .”) is judged by its full
// stop. A line of nothing but closers does not end a sentence.
bool endsSentence(const QString& line) {
    static const QString closers = QStringLiteral("\"'”’)）」』】》]");
    static const QString enders = QStringLiteral(".!?。！？…‼⁇");
    int i = line.size() - 1;
    while (i >= 0 && closers.contains(line.at(i)))
        --i;
    return i >= 0 && enders.contains(line.at(i));
}

bool listItem(const QString& line) {
    // The (?!\d) keeps a decimal apart from a numbered item: "3. Text" matches, "3.14" does not.
    static const QRegularExpression marker(QStringLiteral(
        "^(?:[-–—*•·●○▪◦■□►▸‣⁃]\\s|\\d{1,3}[.)．、](?!\\d)|[（(]\\d{1,3}[)）]|[a-zA-Z][.)]\\s|"
        "[一二三四五六七八九十]{1,3}、)"));
    return marker.match(line).hasMatch();
}

// `line` must not be empty, as its first character is read; paragraphs() drops blank lines
// beforehand. The hyphen rule needs a letter before the hyphen, so "10-" and "20" join as "10-
// 20".
QString joined(const QString& paragraph, const QString& line) {
    const int n = paragraph.size();
    if (n >= 2 && paragraph.endsWith(QLatin1Char('-')) && paragraph.at(n - 2).isLetter()) {
        // A word broken at the line end: rejoined, the hyphen dropped before
        // a lower-case continuation ("trans-" "lation") and kept otherwise.
        if (line.at(0).isLower())
            return paragraph.left(n - 1) + line;
        return paragraph + line;
    }
    if (unspaced(lastCodePoint(paragraph)) || unspaced(firstCodePoint(line)))
        return paragraph + line;
    return paragraph + QLatin1Char(' ') + line;
}

// One run of lines with no blank line among them.
void addRun(const QStringList& run, QStringList& out) {
    // Measured over the whole run before joining starts, since a line is compared with later lines
    // too.
    int longest = 0;
    for (const QString& line : run)
        longest = std::max(longest, textColumns::columns(line));
    QString current;
    bool open = false;
    auto close = [&] {
        if (open)
            out << current;
        open = false;
    };
    for (const QString& line : run) {
        const bool code = codeLike(line);
        // Closing before the line keeps code and list items from being added to the text above
        // them.
        if (code || listItem(line))
            close();
        current = open ? joined(current, line) : line;
        open = true;
        // Closing after the line ends its paragraph. With a longest line of 40 columns the bound
        // is 28: a line of 27 ends the paragraph, one of 28 does not for its width. A list item
        // may stay open and take in its wrapped lines.
        if (code || endsSentence(line) || textColumns::columns(line) < shortLine * longest)
            close();
    }
    close();
}

} // namespace

QStringList paragraphs(const QStringList& lines) {
    QStringList out;
    QStringList run;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            // An empty run adds nothing, so leading or repeated blank lines yield no empty
            // paragraphs.
            addRun(run, out);
            run.clear();
        } else {
            run << line;
        }
    }
    addRun(run, out);
    return out;
}

} // namespace translation
