// The DeepL API with the user's key: free-plan keys (ending ":fx") have a
// host of their own.
#include "presets/presets.h"
#include "translation/languageCodes.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <QJsonArray>
#include <QJsonObject>

namespace translation {

namespace {

// A host set in the deployment wins over the key's ending. Otherwise a key such as "abc:fx" goes
// to api-free.deepl.com and "abc" to api.deepl.com.
QString host(const presets::Deployment& d) {
    if (!d.deeplHost.isEmpty())
        return d.deeplHost;
    return d.deeplKey.endsWith(QLatin1String(":fx")) ? QStringLiteral("api-free.deepl.com")
                                                     : QStringLiteral("api.deepl.com");
}

QStringList batch(const QStringList& texts, const QString& source, const QString& target) {
    const presets::Deployment& d = presets::deployment();
    QJsonObject request{
        {QStringLiteral("text"), QJsonArray::fromStringList(texts)},
        {QStringLiteral("target_lang"), target},
    };
    if (!source.isEmpty()) // without it the service finds the language itself
        request.insert(QStringLiteral("source_lang"), source);
    const http::Response response =
        http::postBody(httpsUrl(host(d), QStringLiteral("/v2/translate")), "application/json",
                       QJsonDocument(request).toJson(QJsonDocument::Compact),
                       {"Authorization: DeepL-Auth-Key " + d.deeplKey.toUtf8()});
    if (response.status != 200) {
        Refusal refusal = statusRefusal(response);
        // 456: the plan's characters are used up until the next period.
        if (response.status == 456)
            throw Refusal(QString::fromStdString(refusal.what()), 456, true);
        throw refusal;
    }
    const QJsonValue list = readJson(response.body).object().value(QLatin1String("translations"));
    if (!list.isArray())
        unreadable(QStringLiteral("缺少 translations"));
    QStringList out;
    for (const QJsonValue& v : list.toArray()) {
        const QJsonValue text = v.toObject().value(QLatin1String("text"));
        if (!text.isString())
            unreadable(QStringLiteral("缺少 text"));
        out << text.toString();
    }
    return out;
}

class Deepl : public Translator {
public:
    ids::TranslationService service() const override { return ids::TranslationService::deepl; }

    QStringList translate(const QStringList& texts, ids::TranslationSource sourceLanguage,
                          ids::Language targetLanguage) const override {
        if (presets::deployment().deeplKey.isEmpty())
            throw http::Failure(http::Failure::Kind::Setup,
                                QStringLiteral("需要 DeepL API 密钥（VELDRA_DEEPL_KEY）"));
        const QString source = sourceCodeFor(service(), sourceLanguage);
        const QString target = codeFor(service(), targetLanguage, Side::target);
        BatchLimits limits;
        limits.maxCost = 60000; // the request may be 128 KiB
        limits.maxItems = 50;   // texts per request
        limits.cost = [](const QString& t) { return int(t.toUtf8().size()) + 4; };
        return translateInBatches(texts, limits,
                                  [&](const QStringList& b) { return batch(b, source, target); });
    }
};

} // namespace

// Succeeds without a key; the missing key is reported only when translate() is called. makeByName
// and the list of causes depend on name() working regardless.
std::unique_ptr<Translator> makeDeepl() {
    return std::make_unique<Deepl>();
}

} // namespace translation
