/*
 * Builds the help page as one string, measured in terminal columns so that Chinese and Latin text
 * line up. compose() turns the options into rows, fixes the width of the left column from the
 * longest entry, then writes the usage line, the description and the two tables. Description and
 * table texts go through wrap(), which cuts a paragraph into tokens and packs them greedily into
 * lines.
 */
#include "core/helpText.h"

#include "core/textColumns.h"

#include <QStringList>

namespace helpText {

namespace {

using textColumns::wide;

// The ASCII marks matter after a wide character, where a line could otherwise break in front of
// them.
const QString closing = QStringLiteral("、，。；：！？）」』》,.;:!?)");
const QString opening = QStringLiteral("（「『《(");

QString names(const QCommandLineOption& option) {
    QStringList parts;
    for (const QString& name : option.names())
        parts << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString text = parts.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        text += QStringLiteral(" <%1>").arg(option.valueName());
    return text;
}

// Breaks at spaces and between wide characters, which Chinese text allows
// anywhere; a word longer than the line stays whole.
QStringList wrap(const QString& text, int width) {
    QStringList lines;
    // An empty paragraph has no tokens but still yields one empty line, so the result is never an
    // empty list. The tables rely on this: an entry without a description still gets its left
    // column printed.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        // Tokens: one wide character, or a run of other characters without a
        // space; `spaced` says whether a space stood before the token.
        QList<QPair<QString, bool>> tokens;
        bool spaced = false;
        // Whole code points, so a character stored as a surrogate pair is not cut in two.
        for (const uint code : paragraph.toUcs4()) {
            const QString piece = QString::fromUcs4(&code, 1);
            // Closing punctuation never starts a line, opening never ends one.
            const bool sticks =
                !tokens.isEmpty() && !spaced &&
                (closing.contains(QChar(code)) || opening.contains(tokens.last().first.back()));
            // A space is only noted, not stored: several in a row shrink to one, and one that
            // falls on a line break vanishes.
            if (code == ' ') {
                spaced = true;
            } else if (sticks) {
                tokens.last().first += piece;
            } else if (wide(code) || tokens.isEmpty() || spaced ||
                       wide(tokens.last().first.toUcs4().last())) {
                // "用 Qt库" becomes three tokens: "用", "Qt" with a space before it, and "库". The "t"
                // joins "Q" because neither is wide and no space stood between them.
                tokens.append({piece, spaced});
                spaced = false;
            } else {
                tokens.last().first += piece;
            }
        }
        QString line;
        for (const auto& token : tokens) {
            const QString gap = token.second && !line.isEmpty() ? QStringLiteral(" ") : QString();
            // With width 10, a line of four wide characters (8 columns) and a spaced "ab" would
            // need 11, so "ab" starts the next line. The test for an empty line lets an overlong
            // token stand alone without an empty line before it.
            if (!line.isEmpty() && columns(line + gap + token.first) > width) {
                lines << line;
                line = token.first;
            } else {
                line += gap + token.first;
            }
        }
        lines << line;
    }
    return lines;
}

} // namespace

int columns(const QString& text) {
    return textColumns::columns(text);
}

QString compose(const QString& program, const QString& description,
                const QList<QCommandLineOption>& options, const QList<Argument>& arguments,
                int width) {
    QList<QPair<QString, QString>> rows;
    for (const QCommandLineOption& option : options)
        rows.append({names(option), option.description()});
    QStringList positional;
    for (const Argument& argument : arguments)
        positional << argument.name;
    // The left column is as wide as its longest entry, within reason: a
    // longer one takes a line of its own.
    int left = 0;
    for (const auto& row : rows)
        left = qMax(left, columns(row.first));
    for (const Argument& argument : arguments)
        left = qMax(left, columns(argument.name));
    // At width 80 the longest entry counts for at most 26 columns. The 4 added are the indent of
    // two and a gap of at least two, so the descriptions start at column 30 at the latest.
    left = qMin(left, width / 3) + 4;

    QString text = QStringLiteral("用法：%1 [选项]").arg(program);
    if (!positional.isEmpty())
        text += QLatin1Char(' ') + positional.join(QLatin1Char(' '));
    text += QLatin1Char('\n');
    // The description's lines keep their indentation when wrapped.
    for (const QString& line : description.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        int indent = 0;
        while (indent < line.size() && line.at(indent) == QLatin1Char(' '))
            ++indent;
        // At least 20 columns are kept for the text, even if a deep indentation then pushes the
        // line past the width.
        for (const QString& part : wrap(line.mid(indent), qMax(20, width - indent)))
            text += QString(indent, QLatin1Char(' ')) + part + QLatin1Char('\n');
    }
    const auto table = [&](const QString& heading, const QList<QPair<QString, QString>>& entries) {
        if (entries.isEmpty())
            return;
        text += QLatin1Char('\n') + heading + QLatin1Char('\n');
        for (const auto& entry : entries) {
            QString head = QStringLiteral("  ") + entry.first;
            const QStringList lines = wrap(entry.second, qMax(20, width - left));
            // With left at 30, an entry of 26 columns just fits (28 + 2), while one of 27 goes on
            // its own line. Past this test the padding below can't be negative.
            if (columns(head) + 2 > left) {
                text += head + QLatin1Char('\n');
                head.clear();
            }
            for (const QString& line : lines) {
                text += head + QString(left - columns(head), QLatin1Char(' ')) + line +
                        QLatin1Char('\n');
                // Only the first line carries the entry; the following ones are padded over the
                // full left column.
                head.clear();
            }
        }
    };
    table(QStringLiteral("选项："), rows);
    QList<QPair<QString, QString>> argumentRows;
    for (const Argument& argument : arguments)
        argumentRows.append({argument.name, argument.description});
    table(QStringLiteral("参数："), argumentRows);
    return text;
}

} // namespace helpText
