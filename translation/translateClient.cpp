#include "translation/translateClient.h"

#include "platform/httpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTextBoundaryFinder>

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
    pieces.append({line.mid(start), lineBreak});
    return pieces;
}

QByteArray query(const QString& sourceCode, const QString& targetCode) {
    return "/translate_a/single?client=gtx&sl=" + http::formEncode(sourceCode) +
           "&tl=" + http::formEncode(targetCode) + "&dt=t";
}

// A host name, an IPv4 address or a bracketed IPv6 address, with an optional
// port: nothing that could carry a path, a query or user information.
bool plainHost(const QString& host) {
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '.' || u == '-' || u == ':' || u == '[' ||
                        u == ']';
        if (!ok)
            return false;
    }
    return true;
}

[[noreturn]] void badAnswer() {
    throw http::Failure(http::Failure::Kind::Parse, QStringLiteral("翻译服务的回答无法解读"));
}

} // namespace

QList<Piece> splitText(const QString& text, int limit) {
    if (text.size() <= limit)
        return {{text, QString()}};

    QList<Piece> pieces;
    QString current;
    QString currentBreak; // the line break that ends `current` in the text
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
        if (!lineBreak.isEmpty() && line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
            lineBreak.prepend(QLatin1Char('\r'));
        }
        pos = newline < 0 ? text.size() : newline + 1;

        if (line.size() > limit) {
            flush();
            QList<Piece> parts = splitLine(line, limit, lineBreak);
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

QString readAnswer(const QByteArray& body, bool sentBlank) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().isEmpty())
        badAnswer();
    const QJsonValue segments = doc.array().at(0);
    if (segments.isNull() && sentBlank)
        return QString();
    if (!segments.isArray())
        badAnswer();
    QString translated;
    for (const QJsonValue& segment : segments.toArray()) {
        if (!segment.isArray() || segment.toArray().isEmpty())
            badAnswer();
        const QJsonValue piece = segment.toArray().at(0);
        if (piece.isNull())
            continue;
        if (!piece.isString())
            badAnswer();
        translated += piece.toString();
    }
    return translated;
}

TranslateClient::TranslateClient(const QString& host)
    : m_host(host) {
    if (!plainHost(host))
        throw http::Failure(http::Failure::Kind::Network,
                            QStringLiteral("翻译服务地址无效：%1").arg(host));
}

QString TranslateClient::translate(const QString& text, const QString& sourceCode,
                                   const QString& targetCode) const {
    const QList<Piece> pieces = splitText(text);
    if (pieces.size() == 1)
        return translatePiece(text, sourceCode, targetCode);
    // The blanks and line breaks at a piece's edges are kept as they are: the
    // service may drop them, and the pieces must join back into the same lines.
    QString translated;
    for (const Piece& piece : pieces) {
        const QString& t = piece.text;
        int begin = 0;
        int end = t.size();
        while (begin < end && t.at(begin).isSpace())
            ++begin;
        while (end > begin && t.at(end - 1).isSpace())
            --end;
        translated += t.left(begin);
        if (begin < end)
            translated += translatePiece(t.mid(begin, end - begin), sourceCode, targetCode);
        translated += t.mid(end) + piece.separator;
    }
    return translated;
}

QString TranslateClient::translatePiece(const QString& text, const QString& sourceCode,
                                        const QString& targetCode) const {
    const QString url = http::serviceUrl(QStringLiteral("https"), m_host,
                                         QString::fromLatin1(query(sourceCode, targetCode)));
    // The text goes in the body: the service refuses long URLs.
    const http::Response response =
        http::postForm(url, http::formEncode(http::Fields{{QStringLiteral("q"), text}}));
    if (response.status != 200)
        throw http::serviceFailure(QStringLiteral("翻译服务"), response);
    return readAnswer(response.body, text.trimmed().isEmpty());
}

} // namespace translation
