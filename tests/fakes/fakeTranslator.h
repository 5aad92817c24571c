#pragma once

#include "tests/support/fakeService.h"

#include <QList>
#include <QString>

#include <mutex>

namespace testSupport {

// The Google Translate web endpoint over HTTPS on 127.0.0.1. It records what
// arrives and "translates" by upper-casing, answering in the service's nested
// arrays: each text cut into several segments, with a segment of null
// translation among them, as the service sends for transliterations.
class FakeTranslator {
public:
    // Slow: every answer comes after a second.
    enum class Mode {
        Translate,
        RateLimited,
        ServerError,
        BrokenBody,
        HtmlPage,
        WrongShape,
        Hang,
        Slow
    };

    struct Request {
        QString client, source, target, dt;
        QString text;         // q, from the form body
        bool hasText = false; // q was in the body
        bool textInUrl = false;
        QString contentType;
    };

    FakeTranslator();

    void setMode(Mode mode);
    // Translate answers every text with `fixed`, in one segment (empty:
    // upper-casing again).
    void answerWith(const QString& fixed);
    QString host() const { return m_service.host(); }
    QList<Request> requests() const;

    // Points the program at this service (and at its certificate).
    void use() const;
    // Points the program at a host that answers nothing.
    static void useHost(const QString& host);

private:
    mutable std::mutex m_lock;
    Mode m_mode = Mode::Translate;
    QString m_fixed;
    QList<Request> m_requests;
    // Last, so it stops before the state its handler uses goes away.
    FakeService m_service{FakeService::Scheme::Https};
};

} // namespace testSupport
