/*
 * Does the arithmetic around the recogniser: cuts long lines before it, decodes its scores into
 * text after it, and orders the finished lines. ctcRead() also measures how many steps lie between
 * Latin letters; rereadWidth() turns that spacing into a new width for one piece, and
 * widthFactor() turns the spacings of a few probes into a factor for the rest of their size group
 * from sizeGroups(). inReadingOrder() comes last and joins pieces of a row. The functions share no
 * mutable state, only their arguments and constants.
 */
#include "engines/ppocrText.h"

#include "engines/readingOrder.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace ppocrText {

bool isLatin(QChar c) {
    return c.isLetterOrNumber() && c.unicode() < 0x2E80;
}

bool spaceMayFall(QChar before, QChar after) {
    static const QString closing = QStringLiteral(".,:;!?)>");
    static const QString opening = QStringLiteral("(<");
    return (isLatin(before) || closing.contains(before)) &&
           (isLatin(after) || opening.contains(after)) && !(before.isNull() || after.isNull());
}

// Returns ascending cut columns counted from the line's left edge; the stretch after the last cut,
// at most `span` wide, is left to the caller. Each cut is sought in the second half of the span,
// so pieces do not get tiny. With span 100 and blanks at columns 60 to 69 the cut falls at 65;
// with no blank there it falls at 100, through the ink.
QVector<int> lineCuts(const QVector<bool>& blank, int span) {
    QVector<int> cuts;
    const int n = int(blank.size());
    span = std::max(span, 2);
    for (int start = 0; n - start > span;) {
        int bestLength = 0;
        int cut = start + span;
        for (int x = start + span / 2; x < start + span;) {
            if (!blank[x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < n && blank[end])
                ++end;
            // A run reaching past the span is cut inside the span.
            const int usable = std::min(end, start + span) - x;
            // Strictly longer, so of equal gaps the leftmost wins.
            if (usable > bestLength) {
                bestLength = usable;
                cut = x + usable / 2;
            }
            x = end;
        }
        cut = std::max(cut, start + 1);
        cuts.append(cut);
        start = cut;
    }
    return cuts;
}

// Greedy CTC decoding of `steps` rows of `classes` scores. Class 0 is the blank, class i is keys[i
// - 1], and the class after the last key is the space. A class repeated on adjoining steps is one
// character, while the same class after a blank is a second one: l, l, blank, l reads as "ll".
Reading ctcRead(const float* scores, int steps, int classes, const QStringList& keys,
                float softSpace) {
    Reading out;
    const int spaceClass = int(keys.size()) + 1;
    double sum = 0;
    int kept = 0;
    int previous = 0;
    QChar lastChar;       // the last character kept, a space included
    int lastStart = -1;   // the step where it started
    float spaceSince = 0; // the best space score on blanks since then
    double spacingSum = 0;
    int spacingPairs = 0;
    for (int t = 0; t < steps; ++t) {
        const float* row = scores + size_t(t) * size_t(classes);
        const int best = int(std::max_element(row, row + classes) - row);
        if (best == 0) {
            // The space may score well without winning a step; its best score is kept until the
            // next character decides whether to write it.
            if (spaceClass < classes)
                spaceSince = std::max(spaceSince, row[spaceClass]);
        } else if (best != previous) {
            const QString key = best <= keys.size() ? keys[best - 1] : QStringLiteral(" ");
            const QChar first = key.isEmpty() ? QChar() : key.front();
            const bool latinPair = isLatin(lastChar) && isLatin(first);
            if (latinPair || spaceMayFall(lastChar, first)) {
                if (spaceSince >= softSpace) {
                    out.text += u' ';
                } else if (latinPair) {
                    // Only pairs with no space put between them are measured, as a word gap would
                    // inflate the mean. Letters starting at steps 10, 13, 16 and 20 give 3, 3 and
                    // 4, a spacing of 3.33.
                    spacingSum += t - lastStart;
                    ++spacingPairs;
                }
            }
            // A space read twice across a blank is one space.
            if (key != QStringLiteral(" ") || !out.text.endsWith(u' '))
                out.text += key;
            sum += row[best];
            ++kept;
            lastChar = key.isEmpty() ? QChar() : key.back();
            lastStart = t;
            spaceSince = 0;
        }
        // Set on blanks too, which is what lets a doubled letter through.
        previous = best;
    }
    out.confidence = kept ? float(sum / kept) : 0.f;
    out.text = out.text.trimmed();
    // Fewer than three pairs are too few to judge by, so latinSpacing keeps its initial value.
    if (spacingPairs >= 3)
        out.latinSpacing = spacingSum / spacingPairs;
    return out;
}

int rereadWidth(int width, double latinSpacing) {
    if (latinSpacing <= 0 || (latinSpacing >= crampedSpacing && latinSpacing <= spaceKeptSpacing))
        return 0;
    return std::max(8, int(std::lround(width * wantedSpacing / latinSpacing)));
}

QVector<QVector<int>> sizeGroups(const QVector<int>& heights) {
    QVector<int> order(heights.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return heights[a] < heights[b]; });
    QVector<QVector<int>> groups;
    for (const int i : order) {
        // Measured against the group's smallest height, not the previous one, so a chain of small
        // increases cannot stretch a group.
        if (groups.isEmpty() || heights[i] > heights[groups.back().front()] * sizeSpread)
            groups.append(QVector<int>());
        groups.back().append(i);
    }
    return groups;
}

double widthFactor(const QVector<double>& spacings) {
    std::vector<double> known;
    for (const double spacing : spacings)
        if (spacing > 0)
            known.push_back(spacing);
    // At least half the probes must have a measured spacing: of six, two are not enough and three
    // are.
    if (known.empty() || 2 * known.size() < size_t(spacings.size()))
        return 1;
    std::sort(known.begin(), known.end());
    const size_t n = known.size();
    const double median = n % 2 ? known[n / 2] : (known[n / 2 - 1] + known[n / 2]) / 2;
    const bool inBand = median >= crampedSpacing && median <= spaceKeptSpacing;
    // Probes that disagree among themselves say nothing about the other pieces, which then keep
    // their own widths.
    if (inBand || known.back() - known.front() > spacingAgreement * median)
        return 1;
    return wantedSpacing / median;
}

QVector<Line> inReadingOrder(QVector<Line> lines, double tilt) {
    // Each box as it lies in the picture turned level: its centre turned
    // back, its size the tilted box's own (the bounds solved for it).
    const double r = tilt * M_PI / 180;
    const double c = std::cos(r);
    const double n = std::abs(std::sin(r));
    QVector<QRectF> level;
    QVector<QRect> places;
    for (const Line& line : lines) {
        const QRectF b(line.box);
        const QPointF centre(b.center().x() * c + b.center().y() * std::sin(r),
                             -b.center().x() * std::sin(r) + b.center().y() * c);
        double w = b.width();
        double h = b.height();
        if (tilt != 0) {
            // A w by h box tilted by r has bounds w*c + h*n wide and w*n + h*c high; these two
            // lines solve that pair for w and h. At 10 degrees, bounds of about 102 by 37 give
            // back 100 by 20.
            w = std::max(1.0, (b.width() * c - b.height() * n) / (c * c - n * n));
            h = std::max(1.0, (b.height() * c - b.width() * n) / (c * c - n * n));
        }
        level.append(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h));
        // `places` and `level` keep the order of `lines`, so the indices in a block's rows serve
        // all three.
        places.append(level.last().toRect());
    }
    QVector<Line> out;
    int blocks = 0;
    for (const readingOrder::Block& block : readingOrder::blocks(places)) {
        const int before = int(out.size());
        for (const QVector<int>& pieces : block.rows) {
            Line row;
            int last = -1;
            // The pieces' confidences weighted by their characters.
            double sureness = 0;
            int characters = 0;
            for (const int k : pieces) {
                const Line& line = lines[k];
                if (line.text.isEmpty())
                    continue;
                if (!row.text.isEmpty()) {
                    // The boxes are grown beyond the ink, so boxes that do not
                    // touch stand apart in the text; touching ones are one line
                    // broken, joined directly unless that would glue two Latin
                    // words.
                    const bool apart = level[k].left() >= level[last].right();
                    if (apart || (isLatin(row.text.back()) && isLatin(line.text.front())))
                        row.text += u' ';
                }
                row.text += line.text;
                // The joined box and the cells stay in picture coordinates; the levelled boxes
                // serve only ordering and gaps.
                row.box |= line.box;
                row.cells.append({line.text, line.box});
                // Two characters at 0.9 and eight at 0.6 make 0.66, not 0.75.
                sureness += double(line.confidence) * line.text.size();
                characters += int(line.text.size());
                last = k;
            }
            if (!row.text.isEmpty()) {
                row.confidence = float(sureness / characters);
                row.block = blocks;
                out << row;
            }
        }
        // A block whose pieces were all empty takes no number, so block numbers run without gaps.
        if (out.size() > before)
            ++blocks;
    }
    return out;
}

} // namespace ppocrText
