/*
 * Puts the API's routes on an httplib server and turns requests into gateway calls and their
 * replies into a status with JSON. A POST passes the host, origin and token checks, takes a place
 * among the requests at work, has its body read and parsed, and then waits in HttpGateway::ask().
 * A step that fails writes its refusal into the response and returns false or nothing, and its
 * caller then returns without an answer of its own. The handlers run on the server's threads and
 * hold the gateway by reference, so it has to outlive them.
 */
#include "remote/httpRoutes.h"

#include "presets/presets.h"
#include "remote/answerText.h"
#include "remote/apiToken.h"
#include "remote/guardedServer.h"
#include "remote/httpApi.h"
#include "remote/httpGateway.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <httplib.h>

#include <optional>

namespace httpRoutes {

namespace {

using Outcome = RemoteRequests::Reply::Outcome;
using httplib::ContentReader;
using httplib::Request;
using httplib::Response;

// What a refused body may still send is read and dropped up to this, so the
// client gets to read the answer instead of a reset connection.
constexpr qint64 drainLimit = 256 << 20;

// The body written here is not empty, which is how the error handler in install() knows that a
// request has its answer.
void answer(Response& response, int status, const QJsonObject& json) {
    response.status = status;
    response.set_content(
        QJsonDocument(answerText::safe(json)).toJson(QJsonDocument::Compact).toStdString(),
        "application/json; charset=utf-8");
    if (status == 429 || status == 503)
        response.set_header("Retry-After", "5");
}

// `error` is for people, `code` for programs: it tells apart refusals that share a status, such as
// 403 for "host" and for "origin".
void refuse(Response& response, int status, const char* code, const QString& message) {
    answer(response, status,
           {{QStringLiteral("error"), message}, {QStringLiteral("code"), QLatin1String(code)}});
}

QString header(const Request& request, const char* name) {
    return QString::fromUtf8(request.get_header_value(name).c_str());
}

// Returning false from the receiver makes httplib stop reading, so a body without end is given up
// once more than drainLimit bytes have come.
void drain(const ContentReader& reader) {
    qint64 dropped = 0;
    reader([&dropped](const char*, size_t length) {
        dropped += qint64(length);
        return dropped <= drainLimit;
    });
}

bool hostAllowed(const Request& request, quint16 port) {
    const QString host = header(request, "Host").toLower();
    const QString suffix = QStringLiteral(":%1").arg(port);
    for (const char* name : {"127.0.0.1", "[::1]", "localhost"})
        if (host == QLatin1String(name) + suffix)
            return true;
    return false;
}

QString normalOrigin(QString origin) {
    origin = origin.trimmed().toLower();
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return origin;
}

// The checks before the body; false with the refusal in `response`.
// `preflight`: a browser's OPTIONS, which carries no token by design.
bool admitted(const Request& request, Response& response, HttpGateway& gateway,
              bool preflight = false) {
    if (!hostAllowed(request, gateway.port())) {
        refuse(response, 403, "host",
               QStringLiteral("只接受发往 127.0.0.1、[::1] 或 localhost 的请求"));
        return false;
    }
    if (request.has_header("Origin")) {
        const QString origin = header(request, "Origin");
        bool allowed = false;
        for (const QString& each : gateway.origins())
            allowed = allowed || normalOrigin(each) == normalOrigin(origin);
        if (!allowed) {
            refuse(response, 403, "origin",
                   QStringLiteral("不接受来自网页 %1 的请求：在 Veldra 的“本地接口”设置中允许这个"
                                  "来源后才可以")
                       .arg(origin.left(200)));
            return false;
        }
        // Sent back as it came, not normalized, since the browser compares it with its own
        // spelling. It is set before the token is checked, so an allowed page can read a 401 and
        // later refusals too. Vary keeps a cache from giving one origin's answer to another.
        response.set_header("Access-Control-Allow-Origin", request.get_header_value("Origin"));
        response.set_header("Vary", "Origin");
    } else if (preflight) {
        refuse(response, 403, "origin", QStringLiteral("预检请求缺少 Origin"));
        return false;
    }
    if (preflight)
        return true;
    const QByteArray authorization =
        QByteArray::fromStdString(request.get_header_value("Authorization"));
    // The scheme's name is matched in any case: "BEARER abc" gives "abc". "Basic abc" leaves
    // `given` empty and is told that the token is missing, not wrong.
    const QByteArray scheme = "bearer ";
    const bool bearer = authorization.left(scheme.size()).toLower() == scheme;
    const QByteArray given = bearer ? authorization.mid(scheme.size()).trimmed() : QByteArray();
    // The gateway's token is fetched for each request, so a renewed one counts from the next
    // request on without a restart.
    if (!apiToken::matches(given, gateway.token())) {
        response.set_header("WWW-Authenticate", "Bearer");
        refuse(response, 401, "token",
               given.isEmpty()
                   ? QStringLiteral("缺少令牌：请求要带上 Authorization: Bearer 和令牌文件 %1 "
                                    "中的令牌（Veldra 的“本地接口”设置里也显示它）")
                         .arg(apiToken::filePath())
                   : QStringLiteral("令牌不对：它可能已被更换，请重新读取令牌文件 %1")
                         .arg(apiToken::filePath()));
        return false;
    }
    return true;
}

// A place among the requests at work, held for the scope.
class AtWork {
public:
    explicit AtWork(HttpGateway& gateway)
        : m_gateway(gateway)
        , m_entered(gateway.enter()) {}
    // A refused enter() has already undone its count; leaving here as well would let one request
    // too many in later.
    ~AtWork() {
        if (m_entered)
            m_gateway.leave();
    }
    // A copy would give the same place back twice.
    AtWork(const AtWork&) = delete;
    AtWork& operator=(const AtWork&) = delete;
    explicit operator bool() const { return m_entered; }

private:
    HttpGateway& m_gateway;
    bool m_entered;
};

// Reads the request's body, at most `limit`
// bytes; nothing, with the refusal answered, when any of it fails.
std::optional<QByteArray> body(const Request& request, Response& response,
                               const ContentReader& reader, qint64 limit) {
    // The length as digits alone, given once, and not beside chunks: any
    // other form could be read two ways, and nothing is read of it.
    const size_t lengths = request.get_header_value_count("Content-Length");
    const QString length = header(request, "Content-Length").trimmed();
    const bool chunked = request.has_header("Transfer-Encoding");
    // Up to 30 digits, more than a qint64 can hold, so that an overlong number passes here and is
    // answered 413 below rather than 400 as malformed.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,30}$"));
    if (lengths > 1 || (lengths == 1 && (chunked || !digits.match(length).hasMatch()))) {
        refuse(response, 400, "badRequest",
               lengths > 1 ? QStringLiteral("请求带了多个 Content-Length")
               : chunked ? QStringLiteral("请求同时带了 Content-Length 和 Transfer-Encoding")
                         : QStringLiteral("Content-Length 不是字节数：%1").arg(length.left(40)));
        return std::nullopt;
    }
    bool ok = false;
    // A number that does not fit, such as twenty nines, leaves `ok` false. Without the header
    // `declared` is 0, and the limit is kept while reading instead.
    const qint64 declared = lengths ? length.toLongLong(&ok) : 0;
    if (lengths && (!ok || declared > limit)) {
        // Beyond any number: nothing of it is waited for.
        if (ok)
            drain(reader);
        refuse(response, 413, "tooLarge",
               QStringLiteral("请求体太大：%1 字节，上限 %2 字节").arg(length).arg(limit));
        return std::nullopt;
    }
    QByteArray bytes;
    bool over = false;
    qint64 dropped = 0;
    // The limit is counted as pieces come, since a chunked body declares no length. With a limit
    // of 10 and 8 bytes held, a piece of 4 sets `over` and frees what was kept; `over` stays set,
    // so a later small piece is not taken for the start of a body. Returning true goes on reading,
    // so that the client can finish sending and read the 413.
    const bool read = reader([&](const char* data, size_t length) {
        if (!over && bytes.size() + qint64(length) <= limit) {
            bytes.append(data, int(length));
            return true;
        }
        over = true;
        bytes.clear();
        dropped += qint64(length);
        return dropped <= drainLimit;
    });
    // Asked before `read`: giving up past drainLimit makes the read fail too, and the client
    // should hear that the body was too large, not that it was incomplete.
    if (over) {
        refuse(response, 413, "tooLarge", QStringLiteral("请求体太大：上限 %1 字节").arg(limit));
        return std::nullopt;
    }
    if (!read) {
        if (GuardedServer::receiveExpired())
            refuse(response, 408, "timeout", QStringLiteral("请求体来得太慢，没有按时收完"));
        else
            refuse(response, 400, "badRequest", QStringLiteral("请求体没有完整收到"));
        return std::nullopt;
    }
    return bytes;
}

// A failed translation is 502 and a failed recognition 422. `busy` and `timedOut` share 503, to
// which answer() adds Retry-After.
int statusFor(Outcome outcome, bool translation) {
    switch (outcome) {
    case Outcome::done:
        return 200;
    case Outcome::failed:
        return translation ? 502 : 422;
    case Outcome::refused:
        return 400;
    case Outcome::busy:
    case Outcome::timedOut:
        return 503;
    case Outcome::cancelled:
        return 409;
    }
    // Reached only by a value outside the cases above. With no default there, a compiler can warn
    // when an Outcome is added and not handled.
    return 500;
}

const char* codeFor(Outcome outcome) {
    switch (outcome) {
    case Outcome::done:
        return "";
    case Outcome::failed:
        return "failed";
    case Outcome::refused:
        return "badRequest";
    case Outcome::busy:
    case Outcome::timedOut:
        return "busy";
    case Outcome::cancelled:
        return "cancelled";
    }
    return "failed";
}

// The JSON is passed on as RemoteRequests made it, with a `code` added unless the outcome is
// `done`; the empty code for `done` is therefore not sent.
void answerReply(Response& response, const RemoteRequests::Reply& reply, bool translation) {
    QJsonObject json = reply.json;
    if (reply.outcome != Outcome::done)
        json[QStringLiteral("code")] = QLatin1String(codeFor(reply.outcome));
    answer(response, statusFor(reply.outcome, translation), json);
}

// Parameters after the type are ignored: "application/json; charset=utf-8" counts as JSON. A
// missing header does not, and /ocr then takes the body for the picture itself.
bool isJson(const Request& request) {
    return header(request, "Content-Type")
               .section(u';', 0, 0)
               .trimmed()
               .compare(QLatin1String("application/json"), Qt::CaseInsensitive) == 0;
}

std::optional<QJsonObject> jsonObject(const QByteArray& bytes, Response& response) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An array is valid JSON but no object: it is refused as well, with the second message.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        refuse(response, 400, "badRequest",
               error.error != QJsonParseError::NoError
                   ? QStringLiteral("请求体不是有效的 JSON：%1").arg(error.errorString())
                   : QStringLiteral("请求体应是一个 JSON 对象"));
        return std::nullopt;
    }
    return document.object();
}

void recognizeRoute(const Request& request, Response& response, const ContentReader& reader,
                    HttpGateway& gateway) {
    const bool json = isJson(request);
    // Base64 writes 3 bytes as 4 characters, so the same picture makes a longer body in JSON,
    // which has a limit of its own.
    const std::optional<QByteArray> given =
        body(request, response, reader, json ? maximumJsonPictureBody : maximumPictureBody);
    if (!given)
        return;
    QByteArray picture = *given;
    QString name;
    QVariantMap options;
    if (json) {
        const std::optional<QJsonObject> object = jsonObject(*given, response);
        if (!object)
            return;
        QJsonObject rest = *object;
        // `image` and `name` are taken out of `rest`, so whatever remains is handed on as options,
        // unknown keys included.
        const QJsonValue image = rest.take(QStringLiteral("image"));
        const QJsonValue given = rest.take(QStringLiteral("name"));
        // A missing name is fine and becomes empty; a null one is refused, unlike the null fields
        // of /translate.
        if (!given.isUndefined() && !given.isString()) {
            refuse(response, 400, "badRequest", QStringLiteral("JSON 请求体的 name 应为文字"));
            return;
        }
        name = given.toString();
        options = rest.toVariantMap();
        QByteArray encoded = image.toString().toLatin1();
        // A data: URL as a page's canvas gives it.
        if (encoded.startsWith("data:") && encoded.contains(','))
            encoded = encoded.mid(encoded.indexOf(',') + 1);
        // With this option one invalid character fails the whole picture; by default Qt skips such
        // characters and would return damaged bytes.
        const auto decoded =
            QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!image.isString() || !decoded || decoded.decoded.isEmpty()) {
            refuse(response, 400, "badRequest",
                   QStringLiteral("JSON 请求体的 image 应是图片文件内容的 base64"));
            return;
        }
        picture = decoded.decoded;
    } else {
        // For a picture sent as bytes the options come from the query, as strings. A key given
        // twice keeps its last value, since insert() replaces.
        for (const auto& param : request.params)
            options.insert(QString::fromStdString(param.first),
                           QString::fromStdString(param.second));
    }
    if (picture.isEmpty()) {
        refuse(response, 400, "badRequest", QStringLiteral("请求体里没有图片"));
        return;
    }
    // The captures are copies because the submission runs on the GUI thread, perhaps after this
    // handler has returned for a client that left. clientGone speaks of the connection of the
    // thread it is called on, and ask() calls it on this one.
    const RemoteRequests::Reply reply = gateway.ask(
        [picture, name, options](RemoteRequests& requests, RemoteRequests::Answer done) {
            return requests.recognizeBytes(picture, name, options, QStringLiteral("HTTP"),
                                           std::move(done));
        },
        GuardedServer::clientGone);
    answerReply(response, reply, false);
}

void translateRoute(const Request& request, Response& response, const ContentReader& reader,
                    HttpGateway& gateway) {
    const std::optional<QByteArray> given = body(request, response, reader, maximumTranslationBody);
    if (!given)
        return;
    const std::optional<QJsonObject> object = jsonObject(*given, response);
    if (!object)
        return;
    // Checked before toString(), which would turn a number into empty text without a word:
    // {"text": 5} is refused here. A null passes and counts as not given.
    for (const char* key : {"text", "from", "to", "service"}) {
        const QJsonValue value = object->value(QLatin1String(key));
        if (!value.isUndefined() && !value.isString() && !value.isNull()) {
            refuse(response, 400, "badRequest",
                   QStringLiteral("JSON 请求体的 %1 应为文字").arg(QLatin1String(key)));
            return;
        }
    }
    requestOptions::Translation translation;
    // The fields are checked on this thread, so a request refused here does not reach the GUI
    // thread, and the exception's own message becomes the 400.
    try {
        const auto text = [&object](const char* key) {
            return object->value(QLatin1String(key)).toString();
        };
        translation =
            requestOptions::translation(text("text"), text("from"), text("to"), text("service"));
    } catch (const requestOptions::Refused& e) {
        refuse(response, 400, "badRequest", e.message());
        return;
    }
    const RemoteRequests::Reply reply = gateway.ask(
        [translation](RemoteRequests& requests, RemoteRequests::Answer done) {
            return requests.translate(translation, QStringLiteral("HTTP"), std::move(done));
        },
        GuardedServer::clientGone);
    answerReply(response, reply, true);
}

// A POST route: admitted and given a place before its body is read.
httplib::Server::HandlerWithContentReader
posted(HttpGateway& gateway,
       void (*route)(const Request&, Response&, const ContentReader&, HttpGateway&)) {
    return
        [&gateway, route](const Request& request, Response& response, const ContentReader& reader) {
            if (!admitted(request, response, gateway)) {
                // The refusal is already in `response`; httplib sends it once this handler
                // returns.
                drain(reader);
                return;
            }
            // Held until the route returns, through reading the body and waiting for the reply, so
            // a slow upload occupies a place too. It needs its name: an unnamed temporary would
            // give the place back at once.
            const AtWork place(gateway);
            if (!place) {
                drain(reader);
                refuse(response, 429, "tooManyRequests",
                       QStringLiteral("同时处理的请求太多（最多 %1 个），请稍后再试")
                           .arg(HttpApi::maximumConcurrent));
                return;
            }
            route(request, response, reader, gateway);
        };
}

} // namespace

// Called once for each server HttpApi makes, all with the same gateway, so the places at work are
// counted over both loopback addresses together.
void install(httplib::Server& server, HttpGateway& gateway) {
    // Needs the token like the POST routes but takes no place, so it is not refused with 429 while
    // recognitions and translations fill them.
    server.Get("/health", [&gateway](const Request& request, Response& response) {
        if (!admitted(request, response, gateway))
            return;
        answer(response, 200,
               {{QStringLiteral("status"), QStringLiteral("ok")},
                {QStringLiteral("name"), QStringLiteral("Veldra")},
                {QStringLiteral("version"), presets::appVision}});
    });
    server.Post("/ocr", posted(gateway, recognizeRoute));
    server.Post("/translate", posted(gateway, translateRoute));
    server.Options(".*", [&gateway](const Request& request, Response& response) {
        if (!admitted(request, response, gateway, true))
            return;
        response.status = 204;
        response.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        // A browser asks leave for both before sending them: the token's header, and a
        // Content-Type of application/json.
        response.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        // The browser may reuse this for 600 seconds. An origin disallowed meanwhile is still
        // refused, since admitted() checks the request itself again.
        response.set_header("Access-Control-Max-Age", "600");
    });
    // Unknown paths and methods: a JSON answer too.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&,
                                                                     Response& response) {
        // httplib calls this for statuses from 400 up, the refusals written above among them;
        // those have a body and are left as they are.
        if (!response.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        // Asked before the status, so that a request cut off by its time limit is told so whatever
        // status httplib gave it.
        if (GuardedServer::receiveExpired())
            refuse(response, 408, "timeout", QStringLiteral("请求头来得太慢，没有按时收完"));
        else if (response.status == 404)
            refuse(response, 404, "notFound",
                   QStringLiteral("没有这个接口：可用 GET /health、POST /ocr、POST /translate"));
        else if (response.status == 414)
            refuse(response, 414, "badRequest", QStringLiteral("请求的地址太长"));
        else if (response.status == 400)
            refuse(response, 400, "badRequest",
                   QStringLiteral("请求行或请求头不是有效的 HTTP（或请求头太长）"));
        else
            refuse(response, response.status, "badRequest", QStringLiteral("请求无法处理"));
        return httplib::Server::HandlerResponse::Handled;
    }));
}

} // namespace httpRoutes
