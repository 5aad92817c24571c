#include "layout/textPlaces.h"

#include "layout/lineGroups.h"
#include "translation/paragraphs.h"

#include <algorithm>
#include <cmath>

namespace textPlaces {

namespace {

using lineGroups::Group;

// Where a paragraph's share `share` ends: the nearest space, or the place
// after a punctuation mark, within a tenth of its length; else the share's
// own character, not before a closing mark.
int cutAt(const QString& text, double share) {
    const int size = int(text.size());
    if (share <= 0)
        return 0;
    if (share >= 1)
        return size;
    const int at = int(std::lround(share * size));
    static const QString after = QStringLiteral("，。；：！？、,.;:!?）)」』”");
    const auto breaks = [&](int i) {
        return i > 0 && i < size && (text[i - 1].isSpace() || after.contains(text[i - 1]));
    };
    const int reach = std::max(3, size / 10);
    for (int d = 0; d <= reach; ++d) {
        if (breaks(at - d))
            return at - d;
        if (breaks(at + d))
            return at + d;
    }
    int cut = at;
    while (cut < size && after.contains(text[cut]))
        ++cut;
    return cut;
}

// A paragraph boundary inside a run of paragraphs: paragraph `index` from
// share `share` on.
struct Mark {
    int index = 0;
    double share = 0;
};

QVector<Piece> piecesBetween(const Mark& from, const Mark& to, int base) {
    QVector<Piece> pieces;
    for (int p = from.index; p <= to.index; ++p) {
        const double start = p == from.index ? from.share : 0;
        const double end = p == to.index ? to.share : 1;
        if (end > start)
            pieces << Piece{base + p, start, end};
    }
    return pieces;
}

QStringList wordsOf(const LineList& lines, int first, int end) {
    QStringList words;
    for (int k = first; k < end; ++k)
        words << lines[k].words;
    return words;
}

// Prose groups [first, end) whose paragraphs run on from one to the next:
// their paragraphs, and each group's place with its share of them.
void addRun(const LineList& lines, const std::vector<Group>& groups, int first, int end,
            Placed& out) {
    const int start = groups[first].first;
    QStringList whole = translation::paragraphs(wordsOf(lines, start, groups[end - 1].end));
    for (QString& p : whole)
        p = p.trimmed();
    const int base = int(out.paragraphs.size());
    out.paragraphs += whole;
    Mark mark;
    for (int i = first; i < end; ++i) {
        const Group& g = groups[i];
        Mark next{int(whole.size()), 0};
        if (i + 1 < end) {
            // The paragraphs up to this group's end: the last one, where it
            // differs from the whole run's, runs on into the next group.
            const QStringList before = translation::paragraphs(wordsOf(lines, start, g.end));
            const int n = std::min(int(before.size()), int(whole.size()));
            if (n > 0 && before[n - 1].trimmed() != whole[n - 1] && !whole[n - 1].isEmpty())
                next = {n - 1, std::clamp(double(before[n - 1].trimmed().size()) /
                                              double(whole[n - 1].size()),
                                          0.0, 1.0)};
            else
                next = {n, 0};
        }
        out.places << Place{g.box, {g.box}, g.end - g.first, piecesBetween(mark, next, base)};
        mark = next;
    }
}

} // namespace

Placed of(const LineList& lines) {
    Placed out;
    if (!lineGroups::withLayout(lines)) {
        out.paragraphs = translation::paragraphs(wordsOf(lines, 0, int(lines.size())));
        Place place;
        place.lines = int(lines.size());
        for (int p = 0; p < out.paragraphs.size(); ++p)
            place.pieces << Piece{p};
        out.places << place;
        return out;
    }
    const std::vector<Group> groups = lineGroups::groupsOf(lines);
    for (int i = 0; i < int(groups.size());) {
        const Group& g = groups[i];
        if (lineGroups::staysLines(lines, g)) {
            const QStringList texts = lineGroups::automatic(lines, g);
            for (int k = g.first; k < g.end; ++k) {
                const QString text = texts[k - g.first].trimmed();
                if (text.isEmpty())
                    continue;
                QVector<QRect> ink;
                for (const TextCell& cell : lineGroups::cellsOf(lines[k]))
                    ink << cell.box;
                out.places << Place{lines[k].box, ink, 1, {Piece{int(out.paragraphs.size())}}};
                out.paragraphs << text;
            }
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < int(groups.size()) && !lineGroups::staysLines(lines, groups[end]) &&
               lineGroups::runsOn(groups[end - 1], groups[end]))
            ++end;
        addRun(lines, groups, i, end, out);
        i = end;
    }
    return out;
}

QString pieceOf(const QString& paragraph, const Piece& piece) {
    const int from = cutAt(paragraph, piece.from);
    const int to = std::max(from, cutAt(paragraph, piece.to));
    return paragraph.mid(from, to - from).trimmed();
}

} // namespace textPlaces
