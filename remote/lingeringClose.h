#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Closes answered connections without losing the answer. Closing a socket
// whose client has sent bytes not yet read makes the kernel reset the
// connection; on a loaded machine that reset can reach the client before
// the answer written just before it, and the client sees no answer at all.
// Here the answer is followed by a FIN at once, and the socket is closed
// only when the client closes too (it has read everything), or after
// `linger`, whatever it still sends read and dropped meanwhile. One thread
// for all sockets, so no worker, nor the accepting thread, waits.
class LingeringClose {
public:
    explicit LingeringClose(std::chrono::milliseconds linger = std::chrono::seconds(2),
                            int most = 256);
    ~LingeringClose();
    LingeringClose(const LingeringClose&) = delete;
    LingeringClose& operator=(const LingeringClose&) = delete;

    // Takes the socket, its answer written; closes it at once when `most`
    // sockets already linger.
    void close(int socket);

private:
    using Clock = std::chrono::steady_clock;
    struct Lingering {
        int socket;
        Clock::time_point until;
    };
    void run();

    const std::chrono::milliseconds m_linger;
    const int m_most;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Lingering> m_sockets;
    bool m_stopping = false;
    std::thread m_thread;
};
