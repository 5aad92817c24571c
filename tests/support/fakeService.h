#pragma once

#include <QString>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace testSupport {

// A real HTTP or HTTPS service on 127.0.0.1 at a free port, for testing the
// clients against. Register handlers on server() before start(). HTTPS uses a
// certificate made for this test run (caBundlePath() trusts it).
class FakeService {
public:
    enum class Scheme { Http, Https };
    explicit FakeService(Scheme scheme = Scheme::Http);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    httplib::Server& server() { return *m_server; }
    void start();
    void stop();
    int port() const { return m_port; }
    QString host() const; // "127.0.0.1:PORT"

    // Called inside a handler: blocks until the service stops or release()
    // is called, like a service that does not answer.
    void hang();
    // Lets every handler hung so far go on.
    void release();

    // A PEM file with the certificate of every HTTPS fake; made once per process.
    static QString caBundlePath();

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    int m_releases = 0;
};

} // namespace testSupport
