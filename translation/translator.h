#pragma once

#include "identifiers/language.h"
#include "identifiers/translationService.h"
#include "platform/httpClient.h"
#include "translation/textPieces.h"

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QJsonArray;

// The contract every translation service meets, and what their clients share.
namespace translation {

class Translator {
public:
    virtual ~Translator() = default;

    virtual ids::TranslationService service() const = 0;
    // The display name the user chooses it by ("微软翻译").
    QString name() const { return ids::labelOf(service()); }

    // Translates each text from one language to another and gives back a
    // list of the same length, in order; with no source language the service
    // finds it itself. Long texts are cut into requests the service takes and
    // joined again. Throws http::Failure; a refusal by the service is a
    // Refusal, a language it lacks (or detection it does not offer) a
    // Failure(Setup).
    virtual QStringList translate(const QStringList& texts, ids::TranslationSource source,
                                  ids::Language target) const = 0;
};

// The service answered, and said no: the HTTP status (0 when the refusal came
// in a body with status 200) and whether it is the kind of refusal that the
// same request would get again in the next minutes (rate limits, access
// denied), so that the automatic choice leaves the service alone a while.
class Refusal : public http::Failure {
public:
    Refusal(const QString& reason, long status, bool lasting)
        : http::Failure(Kind::Service, reason)
        , m_status(status)
        , m_lasting(lasting) {}
    long status() const { return m_status; }
    bool lasting() const { return m_lasting; }

private:
    long m_status;
    bool m_lasting;
};

// What an HTTP status means for a translation request, in Chinese.
QString statusMeaning(long status);

// A Refusal for an answer with an unexpected status: the status, its meaning
// (for a redirect, its target) and the service's own message when the body
// carries one. 429 and 403 are lasting.
Refusal statusRefusal(const http::Response& response);

// The user cancelled, or the operation's deadline has passed: nothing more
// is to be tried.
bool operationOver(const http::Failure& failure);

// Whether the same request would be refused again in the next minutes: a
// lasting Refusal, or an answer that could not be read.
bool lastingRefusal(const http::Failure& failure);

// Throws Failure(Parse) "…的回答无法解读（what）".
[[noreturn]] void unreadable(const QString& what);

// The body as JSON, or Failure(Parse).
QJsonDocument readJson(const QByteArray& body);

// Each element of `list` as text, in order; Failure(Parse) when one is not.
QStringList textsOf(const QJsonArray& list);

// The usual service: the texts sent in batches within `limits` by `send`,
// which gets a batch and the service's codes for the two languages.
class BatchTranslator : public Translator {
public:
    using Send = std::function<QStringList(const QStringList& batch, const QString& source,
                                           const QString& target)>;
    BatchTranslator(ids::TranslationService service, BatchLimits limits, Send send);

    ids::TranslationService service() const override { return m_service; }
    QStringList translate(const QStringList& texts, ids::TranslationSource source,
                          ids::Language target) const override;

private:
    ids::TranslationService m_service;
    BatchLimits m_limits;
    Send m_send;
};

// "https://host/path" for a host of the form "name", "name:port", an IPv4 or
// a bracketed IPv6 address; anything that could carry a path, a query or
// user information is refused (Failure(Setup)) before anything is sent.
QString httpsUrl(const QString& host, const QString& path);

// The address translation requests go to for a configured LibreTranslate
// URL ("{url}/translate"): https, or http for a loopback or private address
// only; no user information, query or fragment. Failure(Setup) otherwise.
QString libreEndpoint(const QString& configured);

// The services, in the order the automatic choice tries the keyless ones.
std::unique_ptr<Translator> makeGoogle();
std::unique_ptr<Translator> makeMicrosoft();
std::unique_ptr<Translator> makeTransmart();
std::unique_ptr<Translator> makeBaidu();
std::unique_ptr<Translator> makeDeepl();
std::unique_ptr<Translator> makeLibre();
std::unique_ptr<Translator> makeChat();

// Where chat requests go for a configured base URL: {base}/chat/completions
// (/v1/chat/completions for a bare server address), by the rules of
// ownServerUrl.
QString chatEndpoint(const QString& configured);

} // namespace translation
