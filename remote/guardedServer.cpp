#include "remote/guardedServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A connection taken from the queue after a long wait still gets this long
// for a request that has been lying in its socket.
constexpr std::chrono::seconds grace{2};

// One accepted connection, read and written with poll() against its limits.
class Connection final : public httplib::Stream {
public:
    Connection(socket_t socket, Clock::time_point receiveBy, std::chrono::milliseconds sendLimit)
        : m_socket(socket)
        , m_receiveBy(receiveBy)
        , m_sendLimit(sendLimit) {}

    bool is_readable() const override { return m_begin < m_end || ready(POLLIN, m_receiveBy); }
    bool is_writable() const override { return ready(POLLOUT, sendBy()); }

    ssize_t read(char* data, size_t size) override {
        if (m_begin == m_end) {
            if (!ready(POLLIN, m_receiveBy))
                return -1;
            // Small reads (httplib takes headers a byte at a time) from a buffer.
            if (size >= sizeof m_buffer)
                return receive(data, size);
            const ssize_t got = receive(m_buffer, sizeof m_buffer);
            if (got <= 0)
                return got;
            m_begin = 0;
            m_end = size_t(got);
        }
        const size_t taken = std::min(size, m_end - m_begin);
        std::memcpy(data, m_buffer + m_begin, taken);
        m_begin += taken;
        return ssize_t(taken);
    }

    ssize_t write(const char* data, size_t size) override {
        m_wrote = true;
        if (!ready(POLLOUT, sendBy()))
            return -1;
        for (;;) {
            const ssize_t sent = ::send(m_socket, data, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            return sent;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(false, ip, port);
    }
    socket_t socket() const override { return m_socket; }

    bool expired() const { return m_expired; }
    bool wroteAny() const { return m_wrote; }

    // The client has closed its side: it reads no answer.
    bool gone() const {
        pollfd polled{m_socket, POLLIN | POLLRDHUP, 0};
        if (::poll(&polled, 1, 0) <= 0)
            return false;
        if (polled.revents & (POLLHUP | POLLERR | POLLRDHUP))
            return true;
        char byte = 0;
        return ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }

private:
    Clock::time_point sendBy() const {
        if (m_sendBy == Clock::time_point())
            m_sendBy = Clock::now() + m_sendLimit;
        return m_sendBy;
    }

    // Whether the socket is ready for `events` before `deadline`.
    bool ready(short events, Clock::time_point deadline) const {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                m_expired = m_expired || events == POLLIN;
                return false;
            }
            pollfd polled{m_socket, events, 0};
            const int result = ::poll(&polled, 1, int(std::min<long long>(left.count(), 1000)));
            if (result > 0)
                return true;
            if (result < 0 && errno != EINTR)
                return false;
        }
    }

    ssize_t receive(char* data, size_t size) {
        for (;;) {
            const ssize_t got = ::recv(m_socket, data, size, 0);
            if (got < 0 && errno == EINTR)
                continue;
            return got;
        }
    }

    void address(bool peer, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if ((peer ? ::getpeername(m_socket, generic, &length)
                  : ::getsockname(m_socket, generic, &length)) != 0)
            return;
        char host[NI_MAXHOST] = {};
        char service[NI_MAXSERV] = {};
        if (::getnameinfo(generic, length, host, sizeof host, service, sizeof service,
                          NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            return;
        ip = host;
        port = std::atoi(service);
    }

    socket_t m_socket;
    Clock::time_point m_receiveBy;
    std::chrono::milliseconds m_sendLimit;
    mutable Clock::time_point m_sendBy;
    mutable bool m_expired = false;
    bool m_wrote = false;
    char m_buffer[4096] = {};
    size_t m_begin = 0;
    size_t m_end = 0;
};

// What this thread serves now, for the handlers' questions.
thread_local Connection* current = nullptr;
// When the connection this thread took was accepted.
thread_local Clock::time_point acceptedAt;
// The connection handed to this thread could not be queued.
thread_local bool overflowing = false;

// An answer sent where no handler runs: the socket is fresh or its request
// unread, so the small write does not wait.
void answerAtOnce(socket_t socket, int status, const char* reason, const char* code,
                  const QString& message) {
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("error"), message},
                                  {QStringLiteral("code"), QLatin1String(code)}})
            .toJson(QJsonDocument::Compact);
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                       "\r\nConnection: close\r\nContent-Type: application/json; "
                       "charset=utf-8\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\n";
    if (status == 503)
        reply += "Retry-After: 5\r\n";
    reply += "\r\n" + body;
    ::send(socket, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

// A fixed set of threads and a bounded queue, each job stamped with the
// moment its connection was accepted.
class GuardedServer::Queue final : public httplib::TaskQueue {
public:
    Queue(int threads, int queued)
        : m_queued(queued) {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~Queue() override = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    void enqueue(std::function<void()> job) override {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            if (int(m_jobs.size()) < m_queued) {
                m_jobs.push_back({std::move(job), Clock::now()});
                m_wake.notify_one();
                return;
            }
        }
        // Refused on the accepting thread, which writes a few bytes and goes on.
        overflowing = true;
        job();
        overflowing = false;
    }

    void shutdown() override {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    struct Job {
        std::function<void()> run;
        Clock::time_point accepted;
    };

    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_wake.wait(hold, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            acceptedAt = job.accepted;
            job.run();
        }
    }

    const int m_queued;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

GuardedServer::GuardedServer(const Limits& limits)
    : m_limits(limits) {
    new_task_queue = [limits] { return new Queue(limits.threads, limits.queued); };
    // httplib's own choice, SO_REUSEPORT, would let another program (or a
    // second Veldra) listen on the same port and take a share of the
    // requests, and hide that the port is taken. Only a quick rebind.
    set_socket_options([this](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_socket = socket;
    });
}

bool GuardedServer::listenAfterBind() {
    // Listening again on a listening socket only sets its backlog.
    if (m_socket != INVALID_SOCKET)
        ::listen(m_socket, m_limits.backlog);
    return listen_after_bind();
}

GuardedServer::~GuardedServer() = default;

bool GuardedServer::receiveExpired() {
    return current && current->expired();
}

bool GuardedServer::clientGone() {
    return current && current->gone();
}

bool GuardedServer::process_and_close_socket(socket_t socket) {
    bool served = false;
    if (overflowing) {
        answerAtOnce(socket, 503, "Service Unavailable", "busy",
                     QStringLiteral("连接太多，请稍后再试"));
    } else {
        const Clock::time_point receiveBy =
            std::max(acceptedAt + m_limits.receive, Clock::now() + grace);
        Connection connection(socket, receiveBy, m_limits.send);
        current = &connection;
        bool closed = false;
        served = process_request(connection, true, closed, nullptr);
        current = nullptr;
        // Not even the request line in time: told so, if it still listens.
        if (!served && connection.expired() && !connection.wroteAny())
            answerAtOnce(
                socket, 408, "Request Timeout", "timeout",
                QStringLiteral("请求没有在 %1 秒内发完").arg(m_limits.receive.count() / 1000.0));
    }
    m_closing.close(socket);
    return served;
}
