#include "platform/httpClient.h"

#include "core/safeText.h"
#include "core/secretMask.h"
#include "platform/httpCertificates.h"
#include "platform/httpMultipart.h"
#include "presets/presets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace http {

namespace {

// Read once when a handle is made, so a change reaches later requests but not one already running.
std::atomic<long> connectLimitMs{TimeLimits().connectMs};
std::atomic<long> totalLimitMs{TimeLimits().totalMs};

// Called by curl about once a second and on every transfer step; a non-zero
// answer aborts the transfer, so a cancel or the deadline ends a hung request.
int progress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const core::Operation*>(target)->isOver() ? 1 : 0;
}

bool certificateProblem(CURLcode rc) {
    switch (rc) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return true;
    default:
        return false;
    }
}

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Where the reply body goes. Stops the transfer (by taking less than it was
// given) at maximumReplyBytes, or when the body cannot grow: an exception must
// not unwind through curl's C frames.
struct Sink {
    QByteArray body;
    bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<Sink*>(target);
    const size_t bytes = size * count;
    // The limit is compared with the room left rather than with a sum, which could overflow. The
    // body never grows past the limit, so the difference cannot go negative before the cast.
    if (bytes > size_t(maximumReplyBytes - sink->body.size())) {
        sink->tooLarge = true;
        return 0;
    }
    try {
        sink->body.append(data, static_cast<int>(bytes));
    } catch (...) {
        sink->tooLarge = true;
        return 0;
    }
    return bytes;
}

std::unique_ptr<CURL, CurlDeleter> newHandle(const QString& url) {
    std::unique_ptr<CURL, CurlDeleter> h(curl_easy_init());
    if (!h)
        throw Failure(Failure::Kind::Network, QStringLiteral("无法创建网络连接"));
    CURL* c = h.get();
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData()); // curl copies string options
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    long connectMs = connectLimitMs.load();
    long totalMs = totalLimitMs.load();
    if (core::Operation* operation = core::currentOperation()) {
        try {
            operation->check();
        } catch (const core::Stopped& stopped) {
            throw Failure(stopped);
        }
        const long long left = operation->remainingMs();
        if (left > 0) {
            connectMs = long(std::min<long long>(connectMs, left));
            totalMs = long(std::min<long long>(totalMs, left));
        }
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, operation);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    const QByteArray agent = ("Veldra/" + presets::appVision).toUtf8();
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    const QString extra = presets::deployment().caBundle;
    if (!extra.isEmpty()) {
        const QByteArray pem = trustedCertificates(c, extra);
        curl_blob blob{const_cast<char*>(pem.constData()), static_cast<size_t>(pem.size()),
                       CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
    return h;
}

Response perform(CURL* c) {
    Sink sink;
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(c);
    // The handle outlives this frame, and curl may write to its error buffer
    // until the handle is cleaned up.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (rc != CURLE_OK) {
        const QString detail =
            error[0] ? QString::fromLocal8Bit(error) : QString::fromLatin1(curl_easy_strerror(rc));
        const core::Operation* operation = core::currentOperation();
        if (operation && operation->isCancelled())
            throw Failure(Failure::Kind::Cancelled, QStringLiteral("已取消"));
        if (operation && (rc == CURLE_ABORTED_BY_CALLBACK || rc == CURLE_OPERATION_TIMEDOUT) &&
            operation->remainingMs() == 0)
            throw Failure(Failure::Kind::Timeout, operation->timeoutReason());
        if (sink.tooLarge)
            throw Failure(
                Failure::Kind::Network,
                QStringLiteral("网络请求失败（回复超过 %1 MB）").arg(maximumReplyBytes >> 20));
        if (rc == CURLE_OPERATION_TIMEDOUT)
            throw Failure(Failure::Kind::Timeout,
                          QStringLiteral("网络请求超时：服务在 %1 秒内没有答复（%2）")
                              .arg(double(totalLimitMs.load()) / 1000)
                              .arg(detail));
        if (certificateProblem(rc))
            throw Failure(Failure::Kind::Certificate,
                          QStringLiteral("服务器的证书不受信任（%1）").arg(detail));
        if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
            rc == CURLE_COULDNT_RESOLVE_PROXY)
            throw Failure(Failure::Kind::Network,
                          QStringLiteral("网络请求失败：无法连接到服务器（%1）").arg(detail));
        throw Failure(Failure::Kind::Network, QStringLiteral("网络请求失败（%1）").arg(detail));
    }
    Response response;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    const char* location = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        response.location = QString::fromUtf8(location);
    response.body = std::move(sink.body);
    return response;
}

Response post(const QString& url, const QByteArray& contentType, const QByteArray& body,
              const QList<QByteArray>& extraHeaders = {}) {
    // A line break inside a header value would start another header: "Key: a\r\nX: b" would go out
    // as two. The test runs before a handle exists, so nothing is sent. Tabs are refused too,
    // while bytes from 0x80 up pass.
    for (const QByteArray& line : extraHeaders) {
        for (const char ch : line) {
            const auto b = static_cast<unsigned char>(ch);
            if (b < 0x20 || b == 0x7F)
                throw Failure(Failure::Kind::Setup,
                              QStringLiteral("请求头含有控制字符（密钥或设置有误），未发送"));
        }
    }
    auto h = newHandle(url);
    std::unique_ptr<curl_slist, ListDeleter> headers(
        curl_slist_append(nullptr, ("Content-Type: " + contentType).constData()));
    // Appending to a list that has an entry returns the same head, so the result need not be kept.
    for (const QByteArray& line : extraHeaders)
        curl_slist_append(headers.get(), line.constData());
    // No "Expect: 100-continue": services that ignore it cost a second's wait
    // on every large picture.
    curl_slist_append(headers.get(), "Expect:");
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
    // The explicit size lets the body hold zero bytes. Curl copies neither the body nor the header
    // list, so both must stay alive until perform returns.
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, body.constData());
    return perform(h.get());
}

} // namespace

namespace {

// The message of an error object: its own text fields, then a nested
// {"error": {"message": …}} as Microsoft, OpenAI-style and Google APIs give it.
QString objectMessage(const QJsonObject& object) {
    // The first field with non-blank text wins, in this order; values that are not strings are
    // passed over.
    for (const char* name : {"error_msg", "msg", "message", "detail"}) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString();
    }
    // An object under "error" is searched by the same rules, and its answer is final even when
    // empty. A string there falls through: "invalid_grant" with the description "expired" gives
    // "invalid_grant：expired".
    const QJsonValue nested = object.value(QLatin1String("error"));
    if (nested.isObject())
        return objectMessage(nested.toObject());
    // OAuth answers and LibreTranslate: a code and a description.
    QStringList parts;
    for (const char* name : {"error", "error_description"}) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            parts << value.toString();
    }
    return parts.join(QStringLiteral("："));
}

} // namespace

// A JSON object is searched for its message, a JSON array gives an empty text, and anything that
// does not parse is taken as plain text.
QString serviceMessage(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    QString text;
    if (doc.isObject())
        text = objectMessage(doc.object());
    else if (!doc.isArray())
        text = QString::fromUtf8(body);
    if (text.trimmed().startsWith(QLatin1Char('<')))
        return QString(); // an HTML page says nothing a box could show
    return secretMask::apply(safeText::message(text));
}

QString redirectNote(const Response& response) {
    if (response.status < 300 || response.status > 399)
        return QString();
    const QString target = response.location.isEmpty()
                               ? QStringLiteral("未给出新地址")
                               : secretMask::apply(safeText::message(response.location));
    return QStringLiteral("服务把请求转到了别处（%1），没有跟随").arg(target);
}

// Builds the failure without throwing it. The parts follow a fixed order: service and status,
// redirect note, the 429 hint, then the service's own message if it has one.
Failure serviceFailure(const QString& service, const Response& response) {
    const QString message = serviceMessage(response.body);
    QString reason = QStringLiteral("%1返回 HTTP %2").arg(service).arg(response.status);
    if (const QString redirect = redirectNote(response); !redirect.isEmpty())
        reason += QStringLiteral("（%1）").arg(redirect);
    if (response.status == 429)
        reason += QStringLiteral("（请求过于频繁，服务暂时拒绝）");
    if (!message.isEmpty())
        reason += QStringLiteral("：") + message;
    return Failure(Failure::Kind::Service, reason);
}

void setTimeLimits(const TimeLimits& limits) {
    connectLimitMs = limits.connectMs;
    totalLimitMs = limits.totalMs;
}

TimeLimits timeLimits() {
    return {connectLimitMs.load(), totalLimitMs.load()};
}

void setUp() {
    // A function static is initialised once even if several threads arrive together, so repeated
    // calls are harmless.
    static const CURLcode once = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)once;
}

// Only the host is checked. Colon and brackets allow a port or an IPv6 address such as [::1]:8080,
// while "/", "@", "?" and "#" are refused so that the host cannot run into other parts of the URL.
QString serviceUrl(const QString& scheme, const QString& host, const QString& path) {
    bool ok = !host.isEmpty();
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        ok = ok && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                    u == '.' || u == '-' || u == ':' || u == '[' || u == ']');
    }
    if (!ok)
        throw Failure(Failure::Kind::Setup,
                      QStringLiteral("服务地址无效：%1").arg(safeText::message(host, 80)));
    return scheme + QStringLiteral("://") + host + path;
}

// Works on UTF-8 bytes, not characters: "é &" becomes "%C3%A9+%26". The cast to unsigned matters,
// since a negative char shifted right would index before the hex table.
QByteArray formEncode(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3 / 2);
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '_' || b == '.' || b == '-') {
            out += static_cast<char>(b);
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

QByteArray formEncode(const Fields& fields) {
    QByteArray out;
    for (const auto& field : fields) {
        // Even an empty field adds "=", so the output is non-empty after the first one and
        // separators fall only between fields. "q" with "a b" and "to" with "en" give
        // "q=a+b&to=en".
        if (!out.isEmpty())
            out += '&';
        out += formEncode(field.first) + '=' + formEncode(field.second);
    }
    return out;
}

Response postForm(const QString& url, const QByteArray& body) {
    return post(url, "application/x-www-form-urlencoded", body);
}

Response postBody(const QString& url, const QByteArray& contentType, const QByteArray& body,
                  const QList<QByteArray>& headers) {
    return post(url, contentType, body, headers);
}

Response postMultipart(const QString& url, const QList<Part>& parts) {
    // Kept in a local because post reads these bytes during the transfer; the boundary in the
    // header must come from the same result as the bytes.
    const MultipartBody body = multipartBody(parts);
    return post(url, "multipart/form-data; boundary=" + body.boundary, body.bytes);
}

Response get(const QString& url) {
    auto h = newHandle(url);
    curl_easy_setopt(h.get(), CURLOPT_HTTPGET, 1L);
    return perform(h.get());
}

} // namespace http
