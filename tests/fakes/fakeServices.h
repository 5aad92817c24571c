#pragma once

#include "tests/support/fakeService.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <mutex>

namespace testSupport {

// Every translation service but Google's gtx form (FakeTranslator) on
// 127.0.0.1: the keyed ones, LibreTranslate and an OpenAI-compatible chat
// endpoint over HTTPS on one port, and the last two also over plain HTTP on
// another. Each records what arrives,
// checks what the real service checks (DeepL's and LibreTranslate's keys,
// Baidu's signature) and answers in the service's own shape, upper-casing
// the texts, or with the failure chosen for it.
class FakeServices {
public:
    enum class Service { GoogleDict, Microsoft, Transmart, Baidu, Deepl, Libre, Chat };
    enum class Mode {
        Translate,
        RateLimited, // HTTP 429
        Forbidden,   // HTTP 403
        ServerError, // HTTP 500
        Unreadable,  // 200 with a web page
        OwnRefusal,  // the service's own error form (see ownRefusal())
        WrongCount,  // one translation fewer than texts sent
        Hang,
        Hostile,  // HTTP 401: terminal controls, then the request echoed, key included
        Redirect, // HTTP 302 to a sign-in page
        Blank,    // 200 with a blank translation of every text
        Steering, // 200 with terminal controls and bidi overrides in the translations
        Slow,     // the answer after 1.5 seconds
        CutBody,  // 200 with the first half of the answer
        // The chat endpoint only:
        Chatty,     // the model's thoughts and a code block around the answer
        Truncated,  // the answer cut at the model's length limit
        NoChoices,  // 200 with an empty list of choices and no error
        ErrorIn200, // 200 with {"error": {"message": …}}, terminal controls and the key in it
        Streamed,   // server-sent events, as if "stream" had been asked for
        Rambling,   // an answer a hundred times longer than the text
        EchoesKey,  // a translation that holds the request's Authorization header
    };

    static const QString baiduAppId;
    static const QString baiduKey;
    static const QString deeplKey;
    static const QString libreKey;
    static const QString chatKey;
    static const QString chatModel;

    struct Request {
        Service service;
        QString method, path, contentType, authorization;
        QUrlQuery query;
        QByteArray rawQuery;
        QByteArray body;
        QStringList texts;
        QString source, target;
        bool signatureValid = false; // Baidu
        bool chatList = false;       // the chat endpoint was sent a list of texts
        QString model;
    };

    FakeServices();

    void setMode(Service service, Mode mode);
    QList<Request> requests() const;
    QList<Request> requests(Service service) const;

    // Points the keyless hosts at this fake and re-reads the settings; the
    // keyed services and LibreTranslate stay unconfigured until named.
    void use() const;
    // Gives the keyed service its keys (and host), or LibreTranslate and the
    // chat endpoint their URLs (over HTTPS; `plainHttp` for the HTTP port,
    // the chat endpoint then by its bare address and without a key).
    void configure(Service service, bool plainHttp = false) const;
    QString httpsHost() const { return m_https.host(); }
    QString httpHost() const { return m_http.host(); }

private:
    void route(httplib::Server& server, const char* method, const std::string& path,
               Service service);
    void answer(Service service, Request& r, httplib::Response& res, FakeService& owner);

    mutable std::mutex m_lock;
    QHash<int, Mode> m_modes;
    QList<Request> m_requests;
    // Last, so they stop before the state their handlers use goes away.
    FakeService m_http{FakeService::Scheme::Http};
    FakeService m_https{FakeService::Scheme::Https};
};

} // namespace testSupport
