#pragma once

// Requests to the local HTTP API for its tests: sent off the GUI thread
// (whose event loop the API needs meanwhile), answered as status, headers
// and the JSON body.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace httpCalls {

struct Answer {
    int status = 0; // 0: no answer at all
    QJsonObject json;
    httplib::Headers headers;
    QString header(const char* name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? QString() : QString::fromStdString(found->second);
    }
};

struct Call {
    std::string method = "GET";
    std::string path = "/health";
    httplib::Headers headers;
    std::string body;
    std::string contentType = "application/json";
    bool chunked = false;
    std::string address = "127.0.0.1";
};

inline Answer perform(const Call& call, int port) {
    httplib::Client client(call.address, port);
    client.set_read_timeout(120);
    client.set_write_timeout(60);
    const auto request = [&]() -> httplib::Result {
        if (call.method == "GET")
            return client.Get(call.path.c_str(), call.headers);
        if (call.method == "OPTIONS")
            return client.Options(call.path.c_str(), call.headers);
        if (call.chunked)
            return client.Post(
                call.path.c_str(), call.headers,
                [&body = call.body](size_t offset, httplib::DataSink& sink) {
                    const size_t piece = std::min<size_t>(64 << 10, body.size() - offset);
                    if (piece)
                        sink.write(body.data() + offset, piece);
                    if (offset + piece >= body.size())
                        sink.done();
                    return true;
                },
                call.contentType.c_str());
        return client.Post(call.path.c_str(), call.headers, call.body, call.contentType.c_str());
    };
    const httplib::Result result = request();
    Answer answer;
    if (!result)
        return answer;
    answer.status = result->status;
    answer.headers = result->headers;
    answer.json = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
    return answer;
}

inline std::future<Answer> sent(const Call& call, int port) {
    return std::async(std::launch::async, [call, port] { return perform(call, port); });
}

// Bytes as a hostile client sends them, on a socket of its own: all at once,
// or (`trickle`) a byte every 200 ms from the given point on, for as long
// as the server listens. Answered as the status and the JSON body, 0 when
// the server closed without an answer, and whether it reset the connection.
struct Raw {
    int status = 0;
    QJsonObject json;
    QByteArray body;
    // The server reset the connection rather than closing it: under load
    // the reset can overtake the answer, which is then lost.
    bool reset = false;
};

inline Raw exchange(int port, const std::string& bytes, size_t trickleFrom = std::string::npos) {
    Raw raw;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return raw;
    }
    const size_t atOnce = std::min(trickleFrom, bytes.size());
    ::send(socket, bytes.data(), atOnce, MSG_NOSIGNAL);
    QByteArray received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    size_t sent = atOnce;
    bool trickling = trickleFrom != std::string::npos;
    for (;;) {
        pollfd polled{socket, POLLIN, 0};
        if (::poll(&polled, 1, trickling ? 200 : 1000) > 0) {
            char buffer[65536];
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got == 0) {
                // A reset close behind the answer comes at once.
                ::poll(nullptr, 0, 50);
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size);
                raw.reset = error == ECONNRESET || error == EPIPE;
            }
            raw.reset = raw.reset || (got < 0 && errno == ECONNRESET);
            if (got <= 0)
                break;
            received.append(buffer, int(got));
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
        if (trickling) {
            const char byte = sent < bytes.size() ? bytes[sent] : ' ';
            // A server that answers and closes before reading all the bytes
            // resets the connection; the answer that came first is still to
            // be read.
            if (::send(socket, &byte, 1, MSG_NOSIGNAL) != 1)
                trickling = false;
            else
                ++sent;
        }
    }
    ::close(socket);
    const int head = received.indexOf("\r\n\r\n");
    if (received.startsWith("HTTP/1.1 ") && head > 0) {
        raw.status = received.mid(9, 3).toInt();
        raw.body = received.mid(head + 4);
        raw.json = QJsonDocument::fromJson(raw.body).object();
    }
    return raw;
}

inline bool ready(const std::future<Answer>& answer) {
    return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace httpCalls
