/*
 * Carries a request from an HTTP thread to RemoteRequests on the GUI thread and holds the HTTP
 * thread until there is a reply. ask() queues the submission and sleeps on a Pending, which the
 * reply, a departed client or halt() marks done; the first of them wins. m_lock guards the
 * settings, the halt flag and the waiting list, a Pending's own lock guards its reply, and the
 * count of requests at work is an atomic apart from both.
 */
#include "remote/httpGateway.h"

#include "remote/httpApi.h"

#include <QMetaObject>

#include <algorithm>

namespace {

// How often a waiting request looks whether its asker is still there.
constexpr std::chrono::milliseconds checkEvery{250};

} // namespace

struct HttpGateway::Pending {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    RemoteRequests::Reply reply;
    RemoteRequests::Id id = 0; // set and read on the GUI thread

    bool isDone() {
        const std::lock_guard<std::mutex> hold(lock);
        return done;
    }
    void answer(const RemoteRequests::Reply& given) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            // A reply, left() and closing() can come for the same request: the later ones are
            // dropped, so `reply` stays as it was once `done` is set.
            if (done)
                return;
            done = true;
            reply = given;
        }
        answered.notify_all();
    }
};

HttpGateway::HttpGateway(RemoteRequests& requests, QByteArray token, QStringList origins,
                         quint16 port)
    : m_requests(requests)
    , m_token(std::move(token))
    , m_origins(std::move(origins))
    , m_port(port) {}

QByteArray HttpGateway::token() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_token;
}

void HttpGateway::setToken(const QByteArray& token) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_token = token;
}

QStringList HttpGateway::origins() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_origins;
}

void HttpGateway::setOrigins(const QStringList& origins) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_origins = origins;
}

quint16 HttpGateway::port() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_port;
}

void HttpGateway::setPort(quint16 port) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_port = port;
}

// fetch_add gives the count before: with a maximum of 4 the fourth caller gets 3 and enters, the
// fifth gets 4 and takes its one back. atWork() can read 5 for that moment.
bool HttpGateway::enter() {
    if (m_atWork.fetch_add(1) < HttpApi::maximumConcurrent)
        return true;
    m_atWork.fetch_sub(1);
    return false;
}

// Only after an enter() that gave true: a refused one has taken its count back already.
void HttpGateway::leave() {
    m_atWork.fetch_sub(1);
}

RemoteRequests::Reply HttpGateway::closing() {
    const QString message = QStringLiteral("Veldra 的本地接口正在关闭");
    return {RemoteRequests::Reply::Outcome::busy, QJsonObject{{QStringLiteral("error"), message}},
            message};
}

RemoteRequests::Reply HttpGateway::left() {
    const QString message = QStringLiteral("请求方已断开连接");
    return {RemoteRequests::Reply::Outcome::cancelled,
            QJsonObject{{QStringLiteral("error"), message}}, message};
}

RemoteRequests::Reply HttpGateway::ask(Submit submit, std::function<bool()> gone) {
    const auto pending = std::make_shared<Pending>();
    {
        // Under the lock: once halt() has run, nothing reaches the GUI thread.
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_halted)
            return closing();
        m_pending.push_back(pending);
        RemoteRequests* requests = &m_requests;
        QMetaObject::invokeMethod(
            requests,
            [requests, pending, submit] {
                // halt() or a departed client may have answered it while it was queued; its work
                // is then not begun.
                if (pending->isDone())
                    return;
                pending->id = submit(*requests, [pending](const RemoteRequests::Reply& reply) {
                    pending->answer(reply);
                });
            },
            Qt::QueuedConnection);
    }
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(pending->lock);
            if (pending->answered.wait_for(hold, checkEvery, [&] { return pending->done; }))
                break;
        }
        if (gone && gone()) {
            // After the submission on the GUI thread's queue, so its id is known.
            RemoteRequests* requests = &m_requests;
            QMetaObject::invokeMethod(
                requests,
                [requests, pending] {
                    // An id that has been answered meanwhile is no longer known.
                    if (pending->id)
                        requests->abandon(pending->id);
                },
                Qt::QueuedConnection);
            pending->answer(left());
            break;
        }
    }
    const std::lock_guard<std::mutex> hold(m_lock);
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), pending), m_pending.end());
    // Read without the Pending's lock: the loop ends with `done` set, after which answer() changes
    // nothing.
    return pending->reply;
}

void HttpGateway::halt() {
    std::vector<std::shared_ptr<Pending>> waiting;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_halted = true;
        // A copy, since the threads woken below take m_lock to remove their entries.
        waiting = m_pending;
    }
    for (const auto& pending : waiting) {
        // Zero when the submission is still queued: it will find the request done and not submit.
        if (pending->id)
            m_requests.abandon(pending->id);
        pending->answer(closing());
    }
}
