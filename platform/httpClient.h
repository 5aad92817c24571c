#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <stdexcept>

// The one HTTP layer every online client goes through (libcurl underneath).
// Certificates are always verified; VELDRA_CA_BUNDLE adds certificates to the
// system's. Proxies come from the environment, as curl reads them.
namespace http {

// Every failure of an exchange, with a readable reason. Callers decide what
// the user sees.
class Failure : public std::runtime_error {
public:
    enum class Kind { Network, Service, Parse };
    Failure(Kind kind, const QString& reason)
        : std::runtime_error(reason.toStdString())
        , m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

struct Response {
    long status = 0;
    QByteArray body;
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

// A reply body longer than this ends the exchange as a Network failure; the
// services answer with a few kilobytes of JSON.
constexpr int maximumReplyBytes = 16 << 20;

// Module set-up: initialises libcurl once, before any other thread exists.
void setUp();

// "scheme://host/path"; host may carry a port.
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
Response postMultipart(const QString& url, const QList<Part>& parts);
Response get(const QString& url);

} // namespace http
