#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Texts cut to the size a service takes per request, sent in batches, and
// joined back in order.
namespace translation {

// One request's worth of text, and what stood between it and the next piece
// in the original (a line break, a blank, or nothing), put back on joining.
struct Piece {
    QString text;
    QString separator;
};

// Splits a text into pieces of at most `limit` units (UTF-16): whole lines
// where they fit, a longer line at its last blank before the limit, else at
// the last character boundary. Joining the pieces with their separators gives
// the text back. An empty text is one empty piece.
QList<Piece> splitText(const QString& text, int limit);

struct BatchLimits {
    int maxCost = 5000; // per request, in the units of `cost`
    int maxItems = 50;  // texts per request
    // What a text costs in a request; UTF-16 units when empty.
    std::function<int(const QString&)> cost;
};

// Sends `send` the texts in batches within `limits`, cutting a text too large
// for one request into pieces, and gives back one translation per text. The
// blanks and line breaks at a piece's edges are kept as they were (a service
// may drop them); blank texts and pieces are not sent. `send` gets a list of
// pieces and must give back one translation each (else Failure(Parse)).
QStringList translateInBatches(const QStringList& texts, const BatchLimits& limits,
                               const std::function<QStringList(const QStringList&)>& send);

} // namespace translation
