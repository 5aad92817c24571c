/*
 * Sends a picture to Baidu's text recognition and turns the JSON answer into lines. generalBasic()
 * asks accessToken() for a token, which calls fetchToken() when there is none or it is due for
 * renewal, then posts the form and passes the answer to readAnswer(). When the service refuses the
 * token, it is dropped and the request is repeated once. The token and its renewal time are kept
 * between calls without a lock, so calls on one client must not overlap.
 */
#include "engines/baiduClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

using http::Failure;

// The token lives 30 days; renew a little before, so a request never carries
// one that runs out on the way.
constexpr std::chrono::seconds renewalMargin{600};
// An absurd expires_in from the answer must not overflow the clock's
// arithmetic; no token is kept longer than this.
constexpr qint64 longestLifetime = 365 * 24 * 3600;

// The service's codes for an invalid and an expired access token.
constexpr int invalidToken = 110;
constexpr int expiredToken = 111;

// Valid JSON that is not an object, such as an array, fails as well. `what` names the answer in
// the message.
QJsonObject parseObject(const http::Response& response, const QString& what) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Failure(Failure::Kind::Parse,
                      QStringLiteral("%1的回答无法解析（HTTP %2）").arg(what).arg(response.status));
    return doc.object();
}

} // namespace

BaiduClient::BaiduClient(QString appId, QString apiKey, QString secretKey, QString host)
    : m_appId(std::move(appId))
    , m_apiKey(std::move(apiKey))
    , m_secretKey(std::move(secretKey))
    , m_host(std::move(host)) {}

// The empty token alone makes the next accessToken() fetch a new one; the renewal time needs no
// reset.
void BaiduClient::dropToken() {
    m_token.clear();
}

// The reference is to the member, so its text changes with the next fetch or drop.
const QString& BaiduClient::accessToken() {
    if (m_token.isEmpty() || std::chrono::steady_clock::now() >= m_renewAt)
        fetchToken();
    return m_token;
}

void BaiduClient::fetchToken() {
    // Cleared first, so that a failed fetch leaves no old token behind and the next call tries
    // again.
    m_token.clear();
    // Both keys are checked before throwing, so one message names everything that is missing.
    QStringList missing;
    if (m_apiKey.isEmpty())
        missing << QStringLiteral("VELDRA_BAIDU_API_KEY");
    if (m_secretKey.isEmpty())
        missing << QStringLiteral("VELDRA_BAIDU_SECRET_KEY");
    if (!missing.isEmpty())
        throw Failure(Failure::Kind::Setup,
                      QStringLiteral("未设置百度 OCR 的密钥：%1（环境变量或凭据文件）")
                          .arg(missing.join(QStringLiteral("、"))));
    // The keys go in the body, not the address, so they stay out of any
    // proxy or server log that records addresses.
    const QByteArray body = http::formEncode(http::Fields{
        {QStringLiteral("grant_type"), QStringLiteral("client_credentials")},
        {QStringLiteral("client_id"), m_apiKey},
        {QStringLiteral("client_secret"), m_secretKey},
    });
    const http::Response response = http::postForm(
        http::serviceUrl(QStringLiteral("https"), m_host, QStringLiteral("/oauth/2.0/token")),
        body);
    if (response.status != 200)
        throw http::serviceFailure(QStringLiteral("百度 OCR 授权服务"), response);
    const QJsonObject answer = parseObject(response, QStringLiteral("百度 OCR 授权"));
    const QString token = answer.value(QStringLiteral("access_token")).toString();
    if (token.isEmpty())
        throw Failure(Failure::Kind::Parse, QStringLiteral("百度 OCR 授权的回答缺少 access_token"));
    // A lifetime of 2592000 s leads to renewal after 2591400 s. A missing or negative value
    // becomes 0, which puts the renewal time in the past: the token serves the current request and
    // the next call fetches another.
    const auto lifetime = std::chrono::seconds(std::clamp<qint64>(
        answer.value(QStringLiteral("expires_in")).toVariant().toLongLong(), 0, longestLifetime));
    m_token = token;
    m_renewAt = std::chrono::steady_clock::now() + lifetime - renewalMargin;
}

LineList BaiduClient::readAnswer(const http::Response& response, bool& retry) const {
    retry = false;
    QJsonObject answer;
    try {
        // An error page from a proxy or server is often not JSON. With a status other than 200 the
        // HTTP failure then says more than the parse failure, so it takes its place.
        answer = parseObject(response, QStringLiteral("百度 OCR"));
    } catch (const Failure&) {
        if (response.status != 200)
            throw http::serviceFailure(QStringLiteral("百度 OCR"), response);
        throw;
    }
    // An error status with an error_code in the body goes on to the next branch, where the
    // service's own code decides about a retry.
    if (response.status != 200 && !answer.contains(QStringLiteral("error_code")))
        throw http::serviceFailure(QStringLiteral("百度 OCR"), response);
    if (answer.contains(QStringLiteral("error_code"))) {
        // Going through QVariant accepts the code as a number or as a string of digits.
        const int code = answer.value(QStringLiteral("error_code")).toVariant().toInt();
        // Set before the throw, because the caller reads it in its catch block.
        retry = code == invalidToken || code == expiredToken;
        throw Failure(Failure::Kind::Service,
                      QStringLiteral("百度 OCR 出错 %1：%2")
                          .arg(code)
                          .arg(answer.value(QStringLiteral("error_msg")).toString()));
    }
    // An empty array is a valid answer and gives an empty list; only a missing or different value
    // is a failure.
    const QJsonValue found = answer.value(QStringLiteral("words_result"));
    if (!found.isArray())
        throw Failure(Failure::Kind::Parse, QStringLiteral("百度 OCR 的回答缺少 words_result"));
    LineList lines;
    for (const QJsonValue& item : found.toArray()) {
        const QJsonValue words = item.toObject().value(QStringLiteral("words"));
        if (!words.isString())
            throw Failure(Failure::Kind::Parse,
                          QStringLiteral("百度 OCR 的回答中有一行缺少 words"));
        lines.append(LineRecord{words.toString()});
    }
    return lines;
}

LineList BaiduClient::generalBasic(const QByteArray& picture, const http::Fields& options) {
    http::Fields fields{{QStringLiteral("image"), QString::fromLatin1(picture.toBase64())}};
    fields += options;
    // Encoded once, outside the loop, since only the token in the address differs between
    // attempts.
    const QByteArray body = http::formEncode(fields);
    for (int attempt = 0;; ++attempt) {
        // The token is fetched outside the try block, so a failure to get one reaches the caller
        // at once.
        const QString url =
            http::serviceUrl(QStringLiteral("https"), m_host,
                             QStringLiteral("/rest/2.0/ocr/v1/general_basic?access_token=") +
                                 QString::fromLatin1(http::formEncode(accessToken())));
        bool retry = false;
        try {
            return readAnswer(http::postForm(url, body), retry);
        } catch (const Failure&) {
            // A first answer with code 110 drops the token and goes round again with a new one; a
            // second 110 is thrown. A network failure leaves `retry` false and is thrown on the
            // first attempt.
            if (!retry || attempt > 0)
                throw;
            dropToken();
        }
    }
}
