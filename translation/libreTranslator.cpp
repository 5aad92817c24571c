// A LibreTranslate server the user runs or chose, addressed by the rules for
// the user's own servers (ownServer.h).
#include "presets/presets.h"
#include "translation/languageCodes.h"
#include "translation/ownServer.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <QJsonArray>
#include <QJsonObject>

namespace translation {

QString libreEndpoint(const QString& configured) {
    return ownServerUrl(configured, QStringLiteral("/translate"),
                        QStringLiteral("VELDRA_LIBRETRANSLATE_URL"));
}

namespace {

// Sends one request and either returns the translations or throws. The number of translations is
// not compared with the number of texts here: translateInBatches needs one for each.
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
    // Without a configured key the field is left out altogether rather than sent empty.
    if (!d.libreTranslateKey.isEmpty())
        request.insert(QStringLiteral("api_key"), d.libreTranslateKey);
    const http::Response response = http::postBody(
        url, "application/json", QJsonDocument(request).toJson(QJsonDocument::Compact));
    if (response.status != 200)
        throw statusRefusal(response);
    const QJsonValue answer =
        readJson(response.body).object().value(QLatin1String("translatedText"));
    // A plain string counts only when one text was sent. A list given for a single text is still
    // accepted, by the array path below.
    if (texts.size() == 1 && answer.isString())
        return {answer.toString()};
    if (!answer.isArray())
        unreadable(QStringLiteral("缺少 translatedText"));
    return textsOf(answer.toArray());
}

class Libre : public Translator {
public:
    ids::TranslationService service() const override { return ids::TranslationService::libre; }

    QStringList translate(const QStringList& texts, ids::TranslationSource sourceLanguage,
                          ids::Language targetLanguage) const override {
        const QString configured = presets::deployment().libreTranslateUrl;
        // Checked before the address is parsed, so that a user who set nothing is told which
        // setting is needed, not that an address is malformed.
        if (configured.isEmpty())
            throw http::Failure(
                http::Failure::Kind::Setup,
                QStringLiteral("需要 LibreTranslate 服务的地址（VELDRA_LIBRETRANSLATE_URL）"));
        const QString url = libreEndpoint(configured);
        const QString source = sourceCodeFor(service(), sourceLanguage);
        const QString target = codeFor(service(), targetLanguage, Side::target);
        // With `cost` unset, the cost is counted in UTF-16 units. A text over 5000 units is cut
        // into pieces, and 45 short texts need at least three requests.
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
