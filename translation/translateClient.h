#pragma once

#include <QList>
#include <QString>

class QByteArray;

// A client of the Google Translate web endpoint, bound to one host. It holds
// nothing but the host, so a new one costs nothing; failures are thrown as
// http::Failure.
namespace translation {

// The service refuses texts much longer than this (counted in UTF-16 units).
constexpr int pieceLimit = 5000;

// One request's worth of text, and what stood between it and the next piece
// in the original (a line break, a blank, or nothing), put back on joining.
struct Piece {
    QString text;
    QString separator;
};

// Splits a text into pieces of at most `limit` units: whole lines where they
// fit, a longer line at its last blank before the limit, else at the last
// character boundary. Joining the pieces with their separators gives the text
// back. An empty text is one empty piece.
QList<Piece> splitText(const QString& text, int limit = pieceLimit);

// The translation in a service answer: root[0][i][0] for every segment, nulls
// skipped. `sentBlank` allows the answer the service gives to blank input,
// which carries no segment list. Throws http::Failure(Parse) for any other
// shape.
QString readAnswer(const QByteArray& body, bool sentBlank);

class TranslateClient {
public:
    // host: "name" or "name:port"; always spoken to over HTTPS.
    explicit TranslateClient(const QString& host);

    // Translates between two service codes ("en", "zh-cn"). Long texts go in
    // several requests, one after the other, and come back joined in order.
    QString translate(const QString& text, const QString& sourceCode,
                      const QString& targetCode) const;

private:
    QString translatePiece(const QString& text, const QString& sourceCode,
                           const QString& targetCode) const;

    QString m_host;
};

} // namespace translation
