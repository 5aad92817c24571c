// A LibreTranslate server the user runs or chose. Plain HTTP is accepted only
// for a loopback or private address, where the text stays on the user's own
// network; anything else must be HTTPS with a verified certificate.
#include "presets/presets.h"
#include "translation/languageCodes.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace translation {

namespace {

bool privateAddress(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(host))
        return false; // a name may resolve anywhere
    if (address.isLoopback())
        return true;
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    if (v4)
        return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1) ||
               (ip >> 16) == ((192u << 8) | 168);
    return (address.toIPv6Address()[0] & 0xFE) == 0xFC; // unique local, fc00::/7
}

} // namespace

QString libreEndpoint(const QString& configured) {
    const QUrl url(configured, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    auto refuse = [&](const QString& why) {
        throw http::Failure(
            http::Failure::Kind::Setup,
            QStringLiteral("地址 %1 不能用：%2（VELDRA_LIBRETRANSLATE_URL）")
                .arg(url.isValid() ? url.toString(QUrl::RemoveUserInfo) : QString(), why));
    };
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        refuse(QStringLiteral("应为 https://主机[:端口][/路径]"));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        refuse(QStringLiteral("不能带用户名、查询或片段"));
    if (scheme == QLatin1String("http") && !privateAddress(url.host()))
        refuse(QStringLiteral("明文 http 只用于本机或内网地址，其余请用 https"));
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QUrl out = url;
    out.setPath(path + QStringLiteral("/translate"), QUrl::TolerantMode);
    return out.toString(QUrl::FullyEncoded);
}

namespace {

QStringList batch(const QString& url, const QStringList& texts, const QString& source,
                  const QString& target) {
    const presets::Deployment& d = presets::deployment();
    // One text goes as a string, which every version takes; several as a list.
    QJsonObject request{
        {QStringLiteral("q"), texts.size() == 1 ? QJsonValue(texts.first())
                                                : QJsonValue(QJsonArray::fromStringList(texts))},
        {QStringLiteral("source"), source},
        {QStringLiteral("target"), target},
        {QStringLiteral("format"), QStringLiteral("text")},
    };
    if (!d.libreTranslateKey.isEmpty())
        request.insert(QStringLiteral("api_key"), d.libreTranslateKey);
    const http::Response response = http::postBody(
        url, "application/json", QJsonDocument(request).toJson(QJsonDocument::Compact));
    if (response.status != 200)
        throw statusRefusal(response);
    const QJsonValue answer =
        readJson(response.body).object().value(QLatin1String("translatedText"));
    if (texts.size() == 1 && answer.isString())
        return {answer.toString()};
    if (!answer.isArray())
        unreadable(QStringLiteral("缺少 translatedText"));
    return textsOf(answer.toArray());
}

class Libre : public Translator {
public:
    ids::TranslationService service() const override { return ids::TranslationService::libre; }

    QStringList translate(const QStringList& texts, ids::Language sourceLanguage,
                          ids::Language targetLanguage) const override {
        const QString configured = presets::deployment().libreTranslateUrl;
        if (configured.isEmpty())
            throw http::Failure(
                http::Failure::Kind::Setup,
                QStringLiteral("需要 LibreTranslate 服务的地址（VELDRA_LIBRETRANSLATE_URL）"));
        const QString url = libreEndpoint(configured);
        const QString source = codeFor(service(), sourceLanguage, Side::source);
        const QString target = codeFor(service(), targetLanguage, Side::target);
        BatchLimits limits;
        limits.maxCost = 5000;
        limits.maxItems = 20;
        return translateInBatches(
            texts, limits, [&](const QStringList& b) { return batch(url, b, source, target); });
    }
};

} // namespace

std::unique_ptr<Translator> makeLibre() {
    return std::make_unique<Libre>();
}

} // namespace translation
