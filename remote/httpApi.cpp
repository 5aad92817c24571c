#include "remote/httpApi.h"

#include "platform/localFiles.h"
#include "remote/apiToken.h"
#include "remote/guardedServer.h"
#include "remote/httpGateway.h"
#include "remote/httpRoutes.h"

#include <httplib.h>

#include <atomic>
#include <memory>
#include <sys/socket.h>
#include <thread>

namespace {

const char* const loopback4 = "127.0.0.1";
const char* const loopback6 = "::1";

std::unique_ptr<GuardedServer> madeServer(const HttpApi::ClientLimits& given) {
    GuardedServer::Limits limits;
    limits.receive = given.receive;
    limits.send = given.send;
    // A thread per request at work, and one more to refuse the next: a
    // request waiting for Veldra holds its thread.
    limits.threads = HttpApi::maximumConcurrent + 2;
    auto made = std::make_unique<GuardedServer>(limits);
    httplib::Server& server = *made;
    // One request per connection: an idle connection kept open would hold a
    // thread of the few.
    server.set_keep_alive_max_count(1);
    server.set_payload_max_length(size_t(httpRoutes::maximumJsonPictureBody) * 4);
    return made;
}

} // namespace

// Both loopback servers, their threads and the state they share.
class HttpApi::Server {
public:
    Server(RemoteRequests& requests, const QByteArray& token, const QStringList& origins,
           const ClientLimits& limits)
        : gateway(requests, token, origins, 0)
        , limits(limits) {}
    ~Server() {
        halt();
        for (std::thread& thread : threads)
            thread.join();
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds both addresses to one port; false, with the reason, when not.
    // Without IPv6 on this machine it serves 127.0.0.1 alone.
    bool bind(quint16 wanted, QString& problem) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            auto first = made();
            const int bound = wanted ? (first->bind_to_port(loopback4, wanted) ? wanted : -1)
                                     : first->bind_to_any_port(loopback4);
            if (bound <= 0) {
                problem = QStringLiteral("端口 %1 已被占用或无法使用").arg(wanted);
                return false;
            }
            gateway.setPort(quint16(bound));
            auto second = made();
            if (second->bind_to_port(loopback6, bound)) {
                listen(std::move(first));
                listen(std::move(second));
                port = quint16(bound);
                return true;
            }
            // The port taken on [::1], or no IPv6 loopback on this machine?
            auto probe = made();
            if (probe->bind_to_any_port(loopback6) <= 0) {
                listen(std::move(first));
                port = quint16(bound);
                return true;
            }
            release(std::move(probe));
            release(std::move(first));
            if (wanted) {
                problem = QStringLiteral("端口 %1 在 [::1] 上已被占用").arg(wanted);
                return false;
            }
        }
        problem = QStringLiteral("找不到 127.0.0.1 和 [::1] 上都空闲的端口");
        return false;
    }

    // Answers and ends what waits, and closes the listening sockets at once;
    // open connections end with their threads.
    void halt() {
        gateway.halt();
        for (const auto& each : servers)
            each->stop();
    }

    bool ipv6() const { return servers.size() > 1; }

    HttpGateway gateway;
    const ClientLimits limits;
    quint16 port = 0;

private:
    std::unique_ptr<GuardedServer> made() {
        auto server = madeServer(limits);
        httpRoutes::install(*server, gateway);
        return server;
    }

    // Listens on its own thread; returns once it does, since stop() does
    // nothing to a server that has not begun to.
    static std::thread listening(GuardedServer* server) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([server, ended] {
            server->listenAfterBind();
            *ended = true;
        });
        while (!server->is_running() && !*ended)
            std::this_thread::yield();
        return thread;
    }

    void listen(std::unique_ptr<GuardedServer> server) {
        threads.push_back(listening(server.get()));
        servers.push_back(std::move(server));
    }

    // A bound socket is closed only by a listening server's stop().
    static void release(std::unique_ptr<GuardedServer> server) {
        std::thread thread = listening(server.get());
        server->stop();
        thread.join();
    }

    std::vector<std::unique_ptr<GuardedServer>> servers;
    std::vector<std::thread> threads;
};

HttpApi::HttpApi(RemoteRequests& requests, QObject* parent)
    : QObject(parent)
    , m_requests(requests) {}

HttpApi::~HttpApi() {
    stop();
    for (std::thread& thread : m_retiring)
        thread.join();
}

QString HttpApi::start(quint16 port) {
    stop();
    QByteArray token;
    try {
        token = apiToken::load();
    } catch (const localFiles::Failure& e) {
        return QStringLiteral("无法准备令牌文件：%1").arg(QString::fromStdString(e.what()));
    }
    auto server = std::make_unique<Server>(m_requests, token, m_origins, m_limits);
    QString problem;
    if (!server->bind(port, problem))
        return problem;
    m_port = server->port;
    m_ipv6 = server->ipv6();
    m_server = std::move(server);
    m_token = token;
    emit servingChanged(true);
    return QString();
}

void HttpApi::stop() {
    if (!m_server)
        return;
    m_server->halt();
    // The threads end once their clients are answered or time out: waited
    // for elsewhere, so the window goes on.
    m_retiring.emplace_back([server = std::move(m_server)]() mutable { server.reset(); });
    m_token.clear();
    emit servingChanged(false);
}

QStringList HttpApi::addresses() const {
    if (!m_server)
        return {};
    QStringList out{QStringLiteral("http://127.0.0.1:%1").arg(m_port)};
    if (m_ipv6)
        out << QStringLiteral("http://[::1]:%1").arg(m_port);
    return out;
}

int HttpApi::requestsAtWork() const {
    return m_server ? m_server->gateway.atWork() : 0;
}

QString HttpApi::renewToken() {
    try {
        const QByteArray token = apiToken::renew();
        if (m_server) {
            m_server->gateway.setToken(token);
            m_token = token;
        }
    } catch (const localFiles::Failure& e) {
        return QStringLiteral("无法更换令牌：%1").arg(QString::fromStdString(e.what()));
    }
    return QString();
}

void HttpApi::setAllowedOrigins(const QStringList& origins) {
    m_origins = origins;
    if (m_server)
        m_server->gateway.setOrigins(origins);
}
