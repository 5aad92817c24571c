#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "core/operation.h"

#include <stdexcept>

// The one HTTP layer every online client goes through (libcurl underneath).
// Certificates are always verified; VELDRA_CA_BUNDLE adds certificates to the
// system's. Proxies come from the environment, as curl reads them.
namespace http {

// Every failure of an exchange, with a readable Chinese reason naming the
// cause. Callers decide what the user sees.
class Failure : public std::runtime_error {
public:
    enum class Kind {
        Network,     // no connection, broken off, reply too large
        Service,     // the service refused: HTTP status and its own message
        Parse,       // an answer of the wrong shape
        Timeout,     // a request's or the operation's time limit ran out
        Certificate, // the server's certificate is not trusted
        Cancelled,   // the user cancelled the operation
        Setup,       // missing keys or settings; nothing was sent
    };
    Failure(Kind kind, const QString& reason)
        : std::runtime_error(reason.toStdString())
        , m_kind(kind) {}
    // An operation that is over (core/operation.h), as the HTTP layer tells it.
    explicit Failure(const core::Stopped& stopped)
        : Failure(stopped.cancelled() ? Kind::Cancelled : Kind::Timeout,
                  QString::fromStdString(stopped.what())) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

struct Response {
    long status = 0;
    QByteArray body;
    QString location; // where a redirect (3xx) points; redirects are never followed
};

struct Part {
    QString name;
    QString fileName;    // empty: a plain field
    QString contentType; // empty: none sent
    QByteArray data;
};

using Fields = QList<QPair<QString, QString>>;

struct TimeLimits {
    long connectMs = 10000;
    long totalMs = 30000;
};
void setTimeLimits(const TimeLimits& limits);
TimeLimits timeLimits();

// Failure(Service) for an answer with an unexpected status: names the service,
// the status and the service's own message when the body carries one.
Failure serviceFailure(const QString& service, const Response& response);

// The message a service put in an error body (error_msg, msg, message,
// detail, a nested error.message, error and error_description), else a
// plain-text body; made safe to show, secrets masked, cut to a line of 200
// characters; empty if none.
QString serviceMessage(const QByteArray& body);

// For a 3xx answer: that the service sent the request elsewhere, and where;
// empty for any other status.
QString redirectNote(const Response& response);

// A reply body longer than this ends the exchange as a Network failure; the
// services answer with a few kilobytes of JSON.
constexpr int maximumReplyBytes = 16 << 20;

// Module set-up: initialises libcurl once, before any other thread exists.
void setUp();

// "scheme://host/path" for a host of the form "name", "name:port", an IPv4
// or a bracketed IPv6 address; a host that could carry a path, a query or
// user information is refused (Failure(Setup)) before anything is sent.
QString serviceUrl(const QString& scheme, const QString& host, const QString& path);

// Form encoding: letters, digits and "_.-" stay, a space becomes "+", every
// other UTF-8 byte becomes %XX in upper case.
QByteArray formEncode(const QString& text);
QByteArray formEncode(const Fields& fields);

// Each throws Failure(Network) when the exchange itself fails (no connection,
// TLS, time limit, broken off); any HTTP status is returned to the caller.
// postMultipart sends exactly the parts given: a part's content type and file
// name appear only when set.
Response postForm(const QString& url, const QByteArray& body);
// A body of any type, with extra "Name: value" header lines. A header line
// with a line break or another control character is refused (Setup) before
// anything is sent: it would smuggle a header of its own.
Response postBody(const QString& url, const QByteArray& contentType, const QByteArray& body,
                  const QList<QByteArray>& headers = {});
Response postMultipart(const QString& url, const QList<Part>& parts);
Response get(const QString& url);

} // namespace http
