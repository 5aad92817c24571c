#pragma once

#include "remote/lingeringClose.h"

#include <httplib.h>

#include <chrono>

// An httplib server that no client can hold. httplib limits each read and
// write, but a client that trickles a byte now and then (headers that never
// end, a chunked body that never ends) keeps a thread for as long as it
// likes, and a few such clients stop the API for everyone. Here each
// connection gets the whole of its request within `receive` of being
// accepted and its answer within `send` once that starts; a slow one is
// answered 408 and closed. Connections beyond the threads and a short queue
// are answered 503 at once. One request per connection, whose answer
// reaches the client however it goes on sending.
class GuardedServer : public httplib::Server {
public:
    struct Limits {
        std::chrono::milliseconds receive{20000}; // request line, headers and body
        std::chrono::milliseconds send{30000};    // the whole answer
        int threads = 6;
        int queued = 16; // accepted connections waiting for a thread
        // Connections the kernel holds until they are accepted: room for a
        // burst, so that those beyond the queue are told 503 rather than
        // dropped or reset by the kernel while the accepting thread is busy.
        int backlog = 128;
    };

    explicit GuardedServer(const Limits& limits);
    ~GuardedServer() override;
    GuardedServer(const GuardedServer&) = delete;
    GuardedServer& operator=(const GuardedServer&) = delete;

    // For a handler, about the connection it runs for (on its thread): the
    // request's time ran out while its body came, or the client has closed
    // its side and will read no answer.
    static bool receiveExpired();
    static bool clientGone();

    // listen_after_bind() with the limits' backlog (httplib's own is 5), once
    // bound.
    bool listenAfterBind();

private:
    class Queue;
    bool process_and_close_socket(socket_t sock) override;

    Limits m_limits;
    socket_t m_socket = INVALID_SOCKET; // the one bound, once bound
    LingeringClose m_closing;
};
