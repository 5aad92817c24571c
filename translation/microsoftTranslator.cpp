// Microsoft's keyless endpoint (the one the Edge browser translates pages
// with): a JSON array of texts in, one answer object per text out.
#include "presets/presets.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <QJsonArray>
#include <QJsonObject>

namespace translation {

namespace {

QStringList batch(const QStringList& texts, const QString& source, const QString& target) {
    // Without "from" the service finds the language itself.
    const QByteArray from =
        source.isEmpty() ? QByteArray() : "from=" + http::formEncode(source) + "&";
    const QByteArray query = "/translate/translatetext?" + from + "to=" + http::formEncode(target) +
                             "&isEnterpriseClient=false";
    const http::Response response = http::postBody(
        httpsUrl(presets::deployment().microsoftTranslateHost, QString::fromLatin1(query)),
        "application/json",
        QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
    if (response.status != 200)
        throw statusRefusal(response);
    const QJsonDocument doc = readJson(response.body);
    if (!doc.isArray())
        unreadable(QStringLiteral("不是译文列表"));
    QStringList out;
    for (const QJsonValue& item : doc.array()) {
        const QJsonArray translations =
            item.toObject().value(QLatin1String("translations")).toArray();
        const QJsonValue text = translations.at(0).toObject().value(QLatin1String("text"));
        if (!text.isString())
            unreadable(QStringLiteral("缺少 translations[0].text"));
        out << text.toString();
    }
    return out;
}

} // namespace

std::unique_ptr<Translator> makeMicrosoft() {
    BatchLimits limits;
    limits.maxCost = 10000;
    limits.maxItems = 100;
    return std::make_unique<BatchTranslator>(ids::TranslationService::microsoft, limits, batch);
}

} // namespace translation
