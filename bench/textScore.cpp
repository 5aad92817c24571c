/*
 * Measures read text against the truth in three ways: errors in characters and words, table cells,
 * and code indentation. Each folds both sides through foldedLine() first, so a difference in
 * character width costs nothing, and then matches them by dynamic programming. score() works on
 * the whole text joined by comparable(), while cells() and indentation() keep the lines apart and
 * match them in order. The results are counts, not rates, so that the += operators can sum them
 * over pictures.
 */
#include "textScore.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <vector>

namespace textScore {

namespace {

// Kana, ideographs and compatibility ideographs, by UTF-16 unit. Hangul lies outside, so Korean
// words are split on spaces like Latin ones.
bool isCjk(QChar c) {
    const ushort u = c.unicode();
    return (u >= 0x3040 && u <= 0x30ff) || (u >= 0x3400 && u <= 0x9fff) ||
           (u >= 0xf900 && u <= 0xfaff);
}

QString foldedLine(const QString& line) {
    static const QHash<QChar, QChar> twins{
        {u'。', u'.'}, {u'、', u','}, {u'“', u'"'},  {u'”', u'"'},  {u'‘', u'\''}, {u'’', u'\''},
        {u'【', u'['}, {u'】', u']'}, {u'《', u'<'}, {u'》', u'>'}, {u'—', u'-'},  {u'–', u'-'},
        {u'・', u'.'}, {u'·', u'.'},  {u'‐', u'-'},  {u'−', u'-'},  {u'…', u'.'},
    };
    QString out;
    // Normalizing comes before the lookup: the half-width ｡ first becomes 。 and only then finds
    // its twin. simplified() turns tabs into spaces too, so a caller that needs tabs splits on
    // them before folding.
    for (QChar c : line.normalized(QString::NormalizationForm_KC))
        out += twins.value(c, c);
    return out.simplified();
}

template <typename Sequence>
int editDistance(const Sequence& a, const Sequence& b) {
    // One row is enough, as only the distance is wanted. Before step i, row[j] is the distance
    // from the first i - 1 items of `a` to the first j of `b`; `diagonal` saves the value the
    // previous column overwrote.
    std::vector<int> row(size_t(b.size()) + 1);
    for (int j = 0; j <= int(b.size()); ++j)
        row[size_t(j)] = j;
    for (int i = 1; i <= int(a.size()); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= int(b.size()); ++j) {
            const int up = row[size_t(j)];
            row[size_t(j)] = std::min(
                {up + 1, row[size_t(j) - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[size_t(b.size())];
}

// For each character of `a`, the character of `b` it is aligned with (-1 when
// deleted), from one least-cost alignment; and the same from `b` to `a`.
void align(const QString& a, const QString& b, std::vector<int>& aToB, std::vector<int>& bToA) {
    const size_t n = size_t(a.size()), m = size_t(b.size());
    // The whole table is kept, because the walk back from the end needs it; two texts of 1000
    // characters take about 4 MB.
    std::vector<int> cost((n + 1) * (m + 1));
    const auto at = [&](size_t i, size_t j) -> int& { return cost[i * (m + 1) + j]; };
    for (size_t i = 0; i <= n; ++i)
        at(i, 0) = int(i);
    for (size_t j = 0; j <= m; ++j)
        at(0, j) = int(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1,
                                 at(i - 1, j - 1) + (a[int(i) - 1] == b[int(j) - 1] ? 0 : 1)});
    aToB.assign(n, -1);
    bToA.assign(m, -1);
    size_t i = n, j = m;
    while (i > 0 && j > 0) {
        const int same = a[int(i) - 1] == b[int(j) - 1] ? 0 : 1;
        // A substitution counts as aligned too, and the diagonal is preferred on a tie. Characters
        // left when either side runs out keep -1.
        if (at(i, j) == at(i - 1, j - 1) + same) {
            aToB[i - 1] = int(j) - 1;
            bToA[j - 1] = int(i) - 1;
            --i;
            --j;
        } else if (at(i, j) == at(i - 1, j) + 1) {
            --i;
        } else {
            --j;
        }
    }
}

// Spaces of `a` whose neighbours are aligned with neighbouring characters of `b`.
int spacesLost(const QString& a, const std::vector<int>& aToB) {
    int lost = 0;
    for (int i = 1; i + 1 < a.size(); ++i) {
        const int before = aToB[size_t(i) - 1], after = aToB[size_t(i) + 1];
        // For the truth "a b" read as "ab", a is aligned with 0, the space with -1 and b with 1,
        // so one space is lost.
        if (a[i] == u' ' && before >= 0 && after == before + 1)
            ++lost;
    }
    return lost;
}

} // namespace

QString comparable(const QString& text) {
    QString out;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = foldedLine(raw);
        // Blank lines are skipped before front() and back() are used, which need a non-empty
        // string.
        if (line.isEmpty())
            continue;
        if (!out.isEmpty() && !(isCjk(out.back()) && isCjk(line.front())))
            out += u' ';
        out += line;
    }
    return out;
}

namespace {

// Spaces beside a CJK character are style, not word boundaries: dropped,
// after counting those read between two CJK characters as wrongly split.
QString withoutCjkSpaces(const QString& text, int* betweenTwo = nullptr) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const bool before = i > 0 && isCjk(text[i - 1]);
        const bool after = i + 1 < text.size() && isCjk(text[i + 1]);
        // "中 文 ok" becomes "中文ok": the first space is counted in betweenTwo, the second only
        // dropped.
        if (text[i] == u' ' && (before || after)) {
            if (betweenTwo && before && after)
                ++*betweenTwo;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Words split on white space; each CJK character is a word of its own.
QStringList wordsOf(const QString& text) {
    QStringList words;
    QString current;
    // "打开Settings菜单" gives five words: 打, 开, Settings, 菜 and 单.
    for (QChar c : text) {
        if (c == u' ' || isCjk(c)) {
            if (!current.isEmpty())
                words << current;
            current.clear();
            if (c != u' ')
                words << QString(c);
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        words << current;
    return words;
}

} // namespace

Score score(const QString& read, const QString& truth) {
    Score s;
    // split starts with the spaces between two CJK characters, which are then gone from r;
    // spacesLost() below adds the others, so none counts twice.
    const QString r = withoutCjkSpaces(comparable(read), &s.split);
    const QString t = withoutCjkSpaces(comparable(truth));
    s.characterErrors = editDistance(QString(r).remove(u' '), QString(t).remove(u' '));
    s.characters = int(QString(t).remove(u' ').size());
    const QStringList readWords = wordsOf(r);
    const QStringList truthWords = wordsOf(t);
    s.wordErrors = editDistance(readWords, truthWords);
    s.words = int(truthWords.size());
    std::vector<int> truthToRead, readToTruth;
    align(t, r, truthToRead, readToTruth);
    s.glued = spacesLost(t, truthToRead);
    s.split += spacesLost(r, readToTruth);
    return s;
}

namespace {

std::vector<QStringList> rowsOfCells(const QString& text) {
    std::vector<QStringList> rows;
    for (const QString& line : text.split(u'\n')) {
        QStringList row;
        // Split before folding, which would turn the tabs into spaces. A row of empty cells alone
        // is dropped, but an empty cell beside a filled one stays and holds its column.
        for (const QString& cell : line.split(u'\t'))
            row << withoutCjkSpaces(foldedLine(cell));
        if (!row.join(QString()).isEmpty())
            rows.push_back(row);
    }
    return rows;
}

} // namespace

Cells cells(const QString& read, const QString& truth) {
    const std::vector<QStringList> r = rowsOfCells(read), t = rowsOfCells(truth);
    Cells c;
    for (const QStringList& row : t)
        c.cells += int(row.size());
    // best[i][j]: most exact cells matching the first i rows read with the first j true ones.
    const size_t m = t.size() + 1;
    std::vector<int> best((r.size() + 1) * m, 0);
    for (size_t i = 1; i <= r.size(); ++i) {
        for (size_t j = 1; j < m; ++j) {
            const QStringList &a = r[i - 1], &b = t[j - 1];
            int same = 0;
            for (int k = 0; k < std::min(a.size(), b.size()); ++k)
                same += a[k] == b[k] ? 1 : 0;
            // Either row may be skipped, or both paired for the cells equal at the same column.
            // When a, b, c is read as b, c the cells have shifted and none is exact; an extra row
            // read between two true ones costs nothing.
            best[i * m + j] = std::max(
                {best[(i - 1) * m + j], best[i * m + j - 1], best[(i - 1) * m + j - 1] + same});
        }
    }
    c.exact = best.back();
    return c;
}

namespace {

struct CodeLine {
    int indent = 0;
    QString text; // folded, without white space
};

std::vector<CodeLine> codeLines(const QString& text) {
    std::vector<CodeLine> lines;
    for (const QString& line : text.split(u'\n')) {
        CodeLine l;
        int i = 0;
        // Counted on the raw line, as folding trims it. Two spaces and a tab give 4, four spaces
        // and a tab 8.
        for (; i < line.size() && (line[i] == u' ' || line[i] == u'\t'); ++i)
            l.indent = line[i] == u' ' ? l.indent + 1 : (l.indent / 4 + 1) * 4;
        l.text = foldedLine(line).remove(u' ');
        if (!l.text.isEmpty())
            lines.push_back(l);
    }
    return lines;
}

} // namespace

Indents indentation(const QString& read, const QString& truth) {
    std::vector<CodeLine> r = codeLines(read), t = codeLines(truth);
    // A region shows no indentation common to all its lines.
    for (std::vector<CodeLine>* lines : {&r, &t}) {
        // With no lines, INT_MAX is never subtracted, as the loop below has nothing to visit.
        int least = INT_MAX;
        for (const CodeLine& line : *lines)
            least = std::min(least, line.indent);
        for (CodeLine& line : *lines)
            line.indent -= least;
    }
    const size_t m = t.size() + 1;
    std::vector<int> best((r.size() + 1) * m, 0);
    for (size_t i = 1; i <= r.size(); ++i) {
        for (size_t j = 1; j < m; ++j) {
            const CodeLine &a = r[i - 1], &b = t[j - 1];
            // With equal indentation, 5 edits in 10 characters still match, as 2 * 5 <= 10, but 6
            // don't.
            const bool same = a.indent == b.indent && 2 * editDistance(a.text, b.text) <=
                                                          std::max(a.text.size(), b.text.size());
            best[i * m + j] = std::max({best[(i - 1) * m + j], best[i * m + j - 1],
                                        best[(i - 1) * m + j - 1] + (same ? 1 : 0)});
        }
    }
    return {best.back(), int(t.size())};
}

Indents& Indents::operator+=(const Indents& other) {
    right += other.right;
    lines += other.lines;
    return *this;
}

Cells& Cells::operator+=(const Cells& other) {
    exact += other.exact;
    cells += other.cells;
    return *this;
}

Score& Score::operator+=(const Score& other) {
    characterErrors += other.characterErrors;
    characters += other.characters;
    wordErrors += other.wordErrors;
    words += other.words;
    glued += other.glued;
    split += other.split;
    return *this;
}

} // namespace textScore
