#pragma once

#include "remote/remoteRequests.h"

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What the HTTP threads share with the GUI thread: the token, the allowed
// origins and the port, read under a lock, and the way a request reaches
// RemoteRequests (on the GUI thread) and its answer comes back. Once halted
// it hands nothing more to the GUI and every waiting request is answered
// "closing", so the GUI thread never waits for an HTTP thread nor the other
// way round.
class HttpGateway {
public:
    using Submit = std::function<RemoteRequests::Id(RemoteRequests&, RemoteRequests::Answer)>;

    HttpGateway(RemoteRequests& requests, QByteArray token, QStringList origins, quint16 port);
    HttpGateway(const HttpGateway&) = delete;
    HttpGateway& operator=(const HttpGateway&) = delete;

    QByteArray token() const;
    void setToken(const QByteArray& token);
    QStringList origins() const;
    void setOrigins(const QStringList& origins);
    quint16 port() const;
    void setPort(quint16 port);

    // A place among the requests at work, or false when all are taken.
    bool enter();
    void leave();
    int atWork() const { return m_atWork; }

    // Runs `submit` on the GUI thread and waits for its answer; answers
    // `closing` at once when halted or on halting. While it waits, `gone`
    // is asked now and then whether the asker has left: then its request is
    // abandoned (a recognition or translation at work is cancelled) and the
    // answer is `left`, which nobody reads.
    RemoteRequests::Reply ask(Submit submit, std::function<bool()> gone = nullptr);

    // From the GUI thread: no more requests; those waiting are answered and
    // their work in RemoteRequests abandoned.
    void halt();

    static RemoteRequests::Reply closing();
    static RemoteRequests::Reply left();

private:
    struct Pending;

    RemoteRequests& m_requests;
    mutable std::mutex m_lock;
    QByteArray m_token;
    QStringList m_origins;
    quint16 m_port;
    bool m_halted = false;
    std::vector<std::shared_ptr<Pending>> m_pending;
    std::atomic<int> m_atWork{0};
};
