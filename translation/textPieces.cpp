/*
 * Cuts texts to a size a service accepts, sends them in batches and rebuilds each text from the
 * answers. translateInBatches first cuts each text until its pieces fit, using splitText, which
 * hands an over-long line to splitLine. It then packs the non-blank pieces of all texts, in order,
 * into batches. Finally it puts each text together from its slots. A slot finds its translation by
 * position alone, so the order of `pending` and of `translated` must stay the same.
 */
#include "translation/textPieces.h"

#include "translation/translator.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace translation {

namespace {

// Cuts one over-long line into pieces. A blank in the second half of the
// window is the preferred cut, so no word is torn; otherwise the last grapheme
// boundary, so no surrogate pair or combining sequence is torn.
QList<Piece> splitLine(const QString& line, int limit, const QString& lineBreak) {
    QList<Piece> pieces;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    int start = 0;
    while (line.size() - start > limit) {
        int cut = start + limit;
        graphemes.setPosition(cut);
        if (!graphemes.isAtBoundary()) {
            const int previous = graphemes.toPreviousBoundary();
            if (previous > start)
                cut = previous;
            else if (line.at(cut - 1).isHighSurrogate())
                --cut; // a single grapheme longer than the limit: keep at least the pair whole
        }
        int blank = -1;
        // Only the second half is searched, so a blank near the start does not leave a tiny piece.
        // With start 0 and limit 10, indexes 9 down to 6 are tried. The blank found becomes the
        // separator and is not part of either piece.
        for (int i = cut - 1; i > start + limit / 2; --i) {
            if (line.at(i).isSpace()) {
                blank = i;
                break;
            }
        }
        if (blank >= 0) {
            pieces.append({line.mid(start, blank - start), line.mid(blank, 1)});
            start = blank + 1;
        } else {
            pieces.append({line.mid(start, cut - start), QString()});
            start = cut;
        }
    }
    // The remainder, never empty here, is the only piece that carries the line's own break.
    pieces.append({line.mid(start), lineBreak});
    return pieces;
}

// What is needed to put one piece back: the blanks trimmed from its edges, and the separator after
// it. A blank piece is held wholly in `lead`.
struct Slot {
    QString lead, trail, separator;
    int sent = -1; // index into the pieces sent; -1: nothing to send
};

} // namespace

QList<Piece> splitText(const QString& text, int limit) {
    if (text.size() <= limit)
        return {{text, QString()}};

    QList<Piece> pieces;
    QString current;
    QString currentBreak; // the line break that ends `current` in the text
    // Tells an open piece holding an empty line from no piece at all, which current.isEmpty()
    // could not.
    bool started = false;
    auto flush = [&] {
        if (started)
            pieces.append({current, currentBreak});
        started = false;
    };

    int pos = 0;
    while (pos < text.size()) {
        const int newline = text.indexOf(QLatin1Char('\n'), pos);
        const int end = newline < 0 ? text.size() : newline;
        QString line = text.mid(pos, end - pos);
        QString lineBreak = newline < 0 ? QString() : QStringLiteral("\n");
        // Moves the "\r" of a "\r\n" into the break, so that it does not count towards the line's
        // size.
        if (!lineBreak.isEmpty() && line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
            lineBreak.prepend(QLatin1Char('\r'));
        }
        pos = newline < 0 ? text.size() : newline + 1;

        if (line.size() > limit) {
            flush();
            QList<Piece> parts = splitLine(line, limit, lineBreak);
            // The tail of a long line stays open, so that short lines after it can still join it.
            const Piece last = parts.takeLast();
            pieces.append(parts);
            current = last.text;
            currentBreak = last.separator;
            started = true;
        } else if (!started) {
            current = line;
            currentBreak = lineBreak;
            started = true;
        } else if (current.size() + currentBreak.size() + line.size() <= limit) {
            // The old break becomes inner text here, which is why the test above counts it, while
            // the new break stays outside as separator. With limit 10, "abcd\nefgh\nij" gives
            // "abcd\nefgh" (9 units) and then "ij", since 9 + 1 + 2 exceeds 10.
            current += currentBreak + line;
            currentBreak = lineBreak;
        } else {
            flush();
            current = line;
            currentBreak = lineBreak;
            started = true;
        }
    }
    flush();
    return pieces;
}

QStringList translateInBatches(const QStringList& texts, const BatchLimits& limits,
                               const std::function<QStringList(const QStringList&)>& send) {
    const auto cost = [&](const QString& t) {
        return limits.cost ? limits.cost(t) : int(t.size());
    };
    QList<QList<Slot>> perText;
    QStringList pending;
    QList<int> pendingCost;
    for (const QString& text : texts) {
        // Cut until every piece fits; each round narrows the unit limit by
        // what the costliest piece overshot.
        QList<Piece> pieces{{text, QString()}};
        // `i` stays put after a cut, so the first new part is measured next and the others follow
        // in turn.
        for (int i = 0; i < pieces.size();) {
            const Piece piece = pieces.at(i);
            const int c = cost(piece.text);
            if (c <= limits.maxCost || piece.text.size() <= 1) {
                ++i;
                continue;
            }
            // Scales the size by the overshoot: 1000 units costing 3000 against a maximum of 2000
            // give 666 - 1 = 665. For two units or more the result is below the piece's size, so
            // splitText does not return it whole. qint64 keeps the product from overflowing.
            const int limit = std::max(1, int(qint64(piece.text.size()) * limits.maxCost / c) - 1);
            QList<Piece> parts = splitText(piece.text, limit);
            if (parts.size() < 2) {
                ++i;
                continue;
            }
            // Added to the last part's own separator, not put in its place: that part may already
            // end in a line break.
            parts.last().separator += piece.separator;
            pieces.removeAt(i);
            // Inserting from the back at a fixed index keeps the parts in order.
            for (int k = parts.size() - 1; k >= 0; --k)
                pieces.insert(i, parts.at(k));
        }
        QList<Slot> textSlots;
        for (const Piece& piece : pieces) {
            const QString& t = piece.text;
            int begin = 0;
            int end = t.size();
            while (begin < end && t.at(begin).isSpace())
                ++begin;
            while (end > begin && t.at(end - 1).isSpace())
                --end;
            Slot slot{t.left(begin), t.mid(end), piece.separator, -1};
            if (begin < end) {
                slot.sent = pending.size();
                pending << t.mid(begin, end - begin);
                // Measured again, because the trimmed text is what gets sent.
                pendingCost << cost(pending.last());
            }
            textSlots << slot;
        }
        perText << textSlots;
    }

    QStringList translated;
    QStringList batch;
    int batchCost = 0;
    auto flush = [&] {
        if (batch.isEmpty())
            return;
        const QStringList answer = send(batch);
        // One translation too many or too few would shift the later ones into the wrong slots.
        if (answer.size() != batch.size())
            unreadable(
                QStringLiteral("送出 %1 段，译文 %2 段").arg(batch.size()).arg(answer.size()));
        translated << answer;
        batch.clear();
        batchCost = 0;
    };
    for (int i = 0; i < pending.size(); ++i) {
        // Checked before adding: with a maximum of 5000, costs of 3000, 1500 and 1000 make one
        // batch of 4500 and one of 1000. A piece that exceeds the maximum by itself goes out
        // alone.
        if (!batch.isEmpty() &&
            (batchCost + pendingCost.at(i) > limits.maxCost || batch.size() >= limits.maxItems))
            flush();
        batch << pending.at(i);
        batchCost += pendingCost.at(i);
    }
    // Sends the last, partly filled batch; when all texts were blank, `send` is not called at all.
    flush();

    QStringList out;
    for (const QList<Slot>& textSlots : perText) {
        QString text;
        for (const Slot& slot : textSlots)
            text += slot.lead + (slot.sent >= 0 ? translated.at(slot.sent) : QString()) +
                    slot.trail + slot.separator;
        out << text;
    }
    return out;
}

} // namespace translation
