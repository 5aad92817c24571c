#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

class RemoteRequests;

// The local HTTP API, off until it is switched on: GET /health, POST /ocr
// (a picture's bytes, or {"image": base64} in JSON) and POST /translate,
// answered in JSON. It listens on 127.0.0.1 and [::1] only. Every request
// carries the token of apiToken's file (Authorization: Bearer …); requests
// from web pages (an Origin header) are refused unless the user allowed that
// origin. Bodies and the number of requests at work are bounded.
class HttpApi : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(HttpApi)

public:
    static constexpr quint16 defaultPort = 18733;
    // Requests at work at once (waiting for Veldra or running); more are
    // refused with 429 until one ends.
    static constexpr int maximumConcurrent = 4;

    // How long a client may take to send its whole request and to read its
    // answer: a slower one is answered 408 and let go, however it trickles.
    // Connections beyond those at work and a short queue get 503 at once.
    struct ClientLimits {
        std::chrono::milliseconds receive{20000};
        std::chrono::milliseconds send{30000};
    };

    explicit HttpApi(RemoteRequests& requests, QObject* parent = nullptr);
    ~HttpApi() override;

    // Serves on `port` (0: one the system picks), after stopping what served
    // before. Returns why it cannot (the port taken, no token file), empty
    // when it serves.
    QString start(quint16 port);
    // Stops at once: requests at work are answered 503 and nothing new is
    // taken. The window does not wait for slow clients.
    void stop();

    bool serving() const { return m_server != nullptr; }
    quint16 port() const { return m_port; }
    // The addresses it answers on, as base URLs ("http://127.0.0.1:18733").
    QStringList addresses() const;
    // The token requests must carry; empty while not serving.
    QByteArray token() const { return m_token; }
    // A new token; the old one stops working at once. Empty on success,
    // else why not.
    QString renewToken();

    // Requests admitted and not yet answered.
    int requestsAtWork() const;

    // Origins (scheme://host[:port]) whose pages may call the API.
    void setAllowedOrigins(const QStringList& origins);

    // From the next start().
    void setClientLimits(const ClientLimits& limits) { m_limits = limits; }
    QStringList allowedOrigins() const { return m_origins; }

signals:
    void servingChanged(bool serving);

private:
    class Server;

    RemoteRequests& m_requests;
    std::unique_ptr<Server> m_server;
    // Servers stopped but still ending their connections, off the GUI thread.
    std::vector<std::thread> m_retiring;
    quint16 m_port = 0;
    bool m_ipv6 = false;
    QByteArray m_token;
    QStringList m_origins;
    ClientLimits m_limits;
};
