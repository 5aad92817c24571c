#include "tests/support/fakeService.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>
#include <sys/socket.h>

namespace testSupport {

namespace {

struct Certificate {
    QString cert;
    QString key;
};

// The folder is constructed before the files that go in it. If openssl fails, the throw leaves
// `made` uninitialised, so the next call tries again.
const Certificate& certificate() {
    static QTemporaryDir dir;
    static Certificate made = [] {
        Certificate c{dir.filePath(QStringLiteral("cert.pem")),
                      dir.filePath(QStringLiteral("key.pem"))};
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                       QStringLiteral("-keyout"), c.key, QStringLiteral("-out"), c.cert});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make a test certificate: " +
                                     openssl.readAllStandardError().toStdString());
        return c;
    }();
    return made;
}

} // namespace

FakeService::FakeService(Scheme scheme) {
    if (scheme == Scheme::Https) {
        const Certificate& c = certificate();
        m_server = std::make_unique<httplib::SSLServer>(c.cert.toLocal8Bit().constData(),
                                                        c.key.toLocal8Bit().constData());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    m_server->set_keep_alive_max_count(1);
    // httplib's default, SO_REUSEPORT, lets two tests that bind port 0 at
    // the same moment be given one port and take each other's requests.
    m_server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

FakeService::~FakeService() {
    stop();
}

void FakeService::start() {
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("fake service could not bind 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Without this wait, a stop() straight after start() could come before the server runs.
    while (!m_server->is_running())
        std::this_thread::yield();
}

void FakeService::stop() {
    {
        // Set under the lock hang() waits with; otherwise the wake-up could fall between its test
        // and its sleep and be lost.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    // False after the first stop(), so the destructor may call it again.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString FakeService::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void FakeService::hang() {
    std::unique_lock<std::mutex> guard(m_lock);
    const int releases = m_releases;
    m_wake.wait(guard, [&] { return m_stopping || m_releases != releases; });
}

void FakeService::release() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_releases;
    }
    m_wake.notify_all();
}

QString FakeService::caBundlePath() {
    return certificate().cert;
}

} // namespace testSupport
