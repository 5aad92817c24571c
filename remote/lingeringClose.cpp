/*
 * Half-closes each socket handed over, then keeps it open until its client closes or its time is
 * up. close() appends to m_sockets and wakes the one thread; run() copies that list under m_lock,
 * polls the copy unlocked, and locks again to remove what ended. A socket accepted into the list
 * is closed by run() or, once that thread is joined, by the destructor.
 */
#include "remote/lingeringClose.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the client still sends, read and dropped; false once it has closed
// (or its connection failed).
bool drained(int socket) {
    char scratch[4096];
    for (;;) {
        const ssize_t got = ::recv(socket, scratch, sizeof scratch, MSG_DONTWAIT);
        if (got > 0)
            continue;
        // Zero bytes is the client's FIN and gives false; an empty buffer (EAGAIN) gives true and
        // the socket lingers on.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
}

} // namespace

LingeringClose::LingeringClose(std::chrono::milliseconds linger, int most)
    : m_linger(linger)
    , m_most(most)
    , m_thread([this] { run(); }) {}

LingeringClose::~LingeringClose() {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Joined first, because run() closes sockets too and must not meet the loop below.
    m_thread.join();
    for (const Lingering& each : m_sockets)
        ::close(each.socket);
}

void LingeringClose::close(int socket) {
    // The FIN goes out behind the answer, in order.
    ::shutdown(socket, SHUT_WR);
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (!m_stopping && int(m_sockets.size()) < m_most) {
            m_sockets.push_back({socket, Clock::now() + m_linger});
            m_wake.notify_one();
            return;
        }
    }
    drained(socket);
    ::close(socket);
}

void LingeringClose::run() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [this] { return m_stopping || !m_sockets.empty(); });
        if (m_stopping)
            return;
        std::vector<Lingering> watched = m_sockets;
        hold.unlock();
        std::vector<pollfd> polled;
        for (const Lingering& each : watched)
            polled.push_back({each.socket, POLLIN, 0});
        // Short, so that sockets added meanwhile and ends of lingering are
        // seen soon.
        ::poll(polled.data(), polled.size(), 100);
        const Clock::time_point now = Clock::now();
        std::vector<int> ended;
        for (size_t i = 0; i < watched.size(); ++i)
            if (now >= watched[i].until || (polled[i].revents && !drained(polled[i].fd)))
                ended.push_back(watched[i].socket);
        hold.lock();
        // Removed before closing, all under the lock: the kernel may reuse a closed number, and a
        // new connection must not match an old entry.
        m_sockets.erase(std::remove_if(m_sockets.begin(), m_sockets.end(),
                                       [&](const Lingering& each) {
                                           return std::find(ended.begin(), ended.end(),
                                                            each.socket) != ended.end();
                                       }),
                        m_sockets.end());
        for (const int socket : ended)
            ::close(socket);
    }
}
