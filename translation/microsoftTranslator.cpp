// Microsoft's keyless endpoint (the one the Edge browser translates pages
// with): a JSON array of texts in, one answer object per text out.
#include "presets/presets.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <QJsonArray>
#include <QJsonObject>

namespace translation {

namespace {

const QString serviceName = QStringLiteral("微软翻译");

// Runs once per batch, with `source` and `target` already turned into service codes by
// BatchTranslator::translate. The codes travel in the query and the texts in the body. The list is
// returned without comparing its length to `texts`; translateInBatches does that.
QStringList batch(const QStringList& texts, const QString& source, const QString& target) {
    const QByteArray query = "/translate/translatetext?from=" + http::formEncode(source) +
                             "&to=" + http::formEncode(target) + "&isEnterpriseClient=false";
    const http::Response response = http::postBody(
        httpsUrl(presets::deployment().microsoftTranslateHost, QString::fromLatin1(query)),
        "application/json",
        QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
    if (response.status != 200)
        throw statusRefusal(response);
    const QJsonDocument doc = readJson(response.body);
    // readJson accepts an object as well as an array. Calling array() on an object would give an
    // empty list, and the failure would then be reported as a wrong count instead of a wrong
    // shape.
    if (!doc.isArray())
        unreadable(QStringLiteral("不是译文列表"));
    QStringList out;
    for (const QJsonValue& item : doc.array()) {
        const QJsonArray translations =
            item.toObject().value(QLatin1String("translations")).toArray();
        // Qt's JSON accessors do not throw on a missing key, a wrong type or an empty array; they
        // yield an undefined value. The one isString() test below therefore covers every such
        // case. An empty string passes.
        const QJsonValue text = translations.at(0).toObject().value(QLatin1String("text"));
        if (!text.isString())
            unreadable(QStringLiteral("缺少 translations[0].text"));
        out << text.toString();
    }
    return out;
}

} // namespace

const CodeTable& microsoftCodes() {
    // Static because BatchTranslator keeps a reference to this table, not a copy.
    static const CodeTable codes{
        {QStringLiteral("英语"), QStringLiteral("en")},
        {QStringLiteral("中文"), QStringLiteral("zh-Hans")},
        {QStringLiteral("日语"), QStringLiteral("ja")},
        {QStringLiteral("韩语"), QStringLiteral("ko")},
        {QStringLiteral("法语"), QStringLiteral("fr")},
        {QStringLiteral("俄语"), QStringLiteral("ru")},
        {QStringLiteral("西班牙语"), QStringLiteral("es")},
        {QStringLiteral("越南语"), QStringLiteral("vi")},
        {QStringLiteral("意大利语"), QStringLiteral("it")},
        {QStringLiteral("挪威语"), QStringLiteral("nb")},
        {QStringLiteral("藏语"), QStringLiteral("bo")},
        {QStringLiteral("维吾尔语"), QStringLiteral("ug")},
        {QStringLiteral("泰语"), QStringLiteral("th")},
        {QStringLiteral("乌克兰语"), QStringLiteral("uk")},
        {QStringLiteral("德语"), QStringLiteral("de")},
        {QStringLiteral("葡萄牙语"), QStringLiteral("pt")},
        {QStringLiteral("芬兰语"), QStringLiteral("fi")},
    };
    return codes;
}

std::unique_ptr<Translator> makeMicrosoft() {
    // `cost` stays empty, so maxCost counts UTF-16 units. With these limits 250 short texts go out
    // as batches of 100, 100 and 50.
    BatchLimits limits;
    limits.maxCost = 10000;
    limits.maxItems = 100;
    return std::make_unique<BatchTranslator>(serviceName, microsoftCodes(), limits, batch);
}

} // namespace translation
