#pragma once

#include "engines/lineList.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

// 截图翻译's paragraphs and where each stands in the picture, so that the
// translation of each block is drawn over its own place: two columns
// translated as two columns, a table's rows over their rows.
// - A prose block is one place (the union of its lines' boxes) holding its
//   paragraphs. A paragraph that runs on from the foot of one column to the
//   head of the next is translated whole; each column's place holds its
//   share of it, by the characters each held.
// - Rows (tables, dialogs) and code are a paragraph and a place per line.
// - Lines without a block (the online engines' answers, codes read) are
//   joined by the paragraph rules alone, in one place with no box.
// Pure: no state, any thread.
namespace textPlaces {

// Paragraph `paragraph`'s share from `from` to `to` (0 to 1, by its
// characters).
struct Piece {
    int paragraph = 0;
    double from = 0;
    double to = 1;
    bool operator==(const Piece& o) const {
        return paragraph == o.paragraph && from == o.from && to == o.to;
    }
};

struct Place {
    QRect box;          // in the picture's pixels; null when the engine does not say
    QVector<QRect> ink; // what is written there: a row's cells, a block's box
    int lines = 0;
    QVector<Piece> pieces;
};

struct Placed {
    QStringList paragraphs; // to translate, in reading order
    QVector<Place> places;  // in reading order; together they hold every paragraph
};

Placed of(const LineList& lines);

// The text of `piece` taken from `paragraph` (the paragraph itself, or its
// translation), cut near its share at a space or after punctuation, so that
// the pieces of one paragraph put together give it whole.
QString pieceOf(const QString& paragraph, const Piece& piece);

} // namespace textPlaces
