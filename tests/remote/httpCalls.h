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
#include <future>
#include <string>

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

inline bool ready(const std::future<Answer>& answer) {
    return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace httpCalls
