/*
 * Holds what the service clients share: turning HTTP answers into typed failures, judging those
 * failures, reading JSON, and the batch translator. A client's send function throws statusRefusal
 * for a bad status and passes a good body through readJson and textsOf, which report a bad shape
 * through unreadable. operationOver and lastingRefusal then classify the thrown failure for
 * whoever decides whether to go on.
 */
#include "translation/translator.h"

#include "translation/languageCodes.h"

#include <QJsonArray>

#include <QJsonParseError>

namespace translation {

QString statusMeaning(long status) {
    switch (status) {
    case 400:
        return QStringLiteral("请求有误或语言不受支持");
    case 401:
        return QStringLiteral("密钥无效或缺失");
    case 403:
        return QStringLiteral("拒绝访问：密钥无效，或服务不再允许这种访问");
    case 404:
        return QStringLiteral("地址不存在：服务可能改了接口");
    case 413:
        return QStringLiteral("文字太长");
    case 429:
        return QStringLiteral("请求过于频繁，服务暂时拒绝");
    case 456:
        return QStringLiteral("额度已用完");
    default:
        break;
    }
    if (status >= 500 && status <= 599)
        return QStringLiteral("服务内部出错或暂时不可用");
    return QStringLiteral("服务拒绝了请求");
}

Refusal statusRefusal(const http::Response& response) {
    const long status = response.status;
    const QString redirect = http::redirectNote(response);
    QString reason = QStringLiteral("返回 HTTP %1（%2）")
                         .arg(status)
                         .arg(redirect.isEmpty() ? statusMeaning(status) : redirect);
    // Appended rather than filled in with arg, so a percent sign in the service's own words is not
    // taken for a placeholder.
    const QString message = http::serviceMessage(response.body);
    if (!message.isEmpty())
        reason += QStringLiteral("：") + message;
    return Refusal(reason, status, status == 429 || status == 403);
}

bool operationOver(const http::Failure& failure) {
    const core::Operation* operation = core::currentOperation();
    // A cancelled operation counts whatever kind of failure it surfaced as.
    if (failure.kind() == http::Failure::Kind::Cancelled || (operation && operation->isCancelled()))
        return true;
    // A timeout alone is not the end: if one request times out with 3000 ms of the operation left,
    // this is false. Without a current operation, only the kind Cancelled ends things.
    return failure.kind() == http::Failure::Kind::Timeout && operation &&
           operation->remainingMs() == 0;
}

bool lastingRefusal(const http::Failure& failure) {
    // The cast needs the original object: a Refusal copied into a plain http::Failure would lose
    // its lasting flag and be judged by its kind alone.
    if (const auto* refusal = dynamic_cast<const Refusal*>(&failure))
        return refusal->lasting();
    return failure.kind() == http::Failure::Kind::Parse;
}

void unreadable(const QString& what) {
    throw http::Failure(http::Failure::Kind::Parse, QStringLiteral("回答无法解读（%1）").arg(what));
}

QJsonDocument readJson(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        // No JSON value begins with "<", so one byte tells a web page from broken JSON. An empty
        // body leaves this empty and is reported as incomplete JSON.
        const QString start = QString::fromUtf8(body.left(1)).trimmed();
        unreadable(start == QLatin1String("<") ? QStringLiteral("不是 JSON，而是网页")
                                               : QStringLiteral("不是完整的 JSON"));
    }
    return doc;
}

QStringList textsOf(const QJsonArray& list) {
    QStringList out;
    for (const QJsonValue& v : list) {
        // Translations are matched to texts by position, so a bad element fails the whole list;
        // skipping the null in ["a", null, "b"] would move "b" to the second text.
        if (!v.isString())
            unreadable(QStringLiteral("译文不是文字"));
        out << v.toString();
    }
    return out;
}

BatchTranslator::BatchTranslator(ids::TranslationService service, BatchLimits limits, Send send)
    : m_service(service)
    , m_limits(std::move(limits))
    , m_send(std::move(send)) {}

QStringList BatchTranslator::translate(const QStringList& texts,
                                       ids::TranslationSource sourceLanguage,
                                       ids::Language targetLanguage) const {
    // Both codes are looked up before the first batch, so a language the service lacks fails
    // before any text is sent.
    const QString source = sourceCodeFor(m_service, sourceLanguage);
    const QString target = codeFor(m_service, targetLanguage, Side::target);
    // The lambda refers to the local codes, so it must not be kept beyond this call.
    return translateInBatches(texts, m_limits,
                              [&](const QStringList& b) { return m_send(b, source, target); });
}

QString httpsUrl(const QString& host, const QString& path) {
    return http::serviceUrl(QStringLiteral("https"), host, path);
}

} // namespace translation
