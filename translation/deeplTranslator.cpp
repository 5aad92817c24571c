// The DeepL API with the user's key: free-plan keys (ending ":fx") have a
// host of their own.
#include "presets/presets.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <QJsonArray>
#include <QJsonObject>

namespace translation {

namespace {

const QString serviceName = QStringLiteral("DeepL");

// A host set in the deployment wins over the key's ending. Otherwise a key such as "abc:fx" goes
// to api-free.deepl.com and "abc" to api.deepl.com.
QString host(const presets::Deployment& d) {
    if (!d.deeplHost.isEmpty())
        return d.deeplHost;
    return d.deeplKey.endsWith(QLatin1String(":fx")) ? QStringLiteral("api-free.deepl.com")
                                                     : QStringLiteral("api.deepl.com");
}

// Sends one request for texts that already fit the limits set in translate(), and returns the
// translations in the order of the reply.
QStringList batch(const QStringList& texts, const QString& source, const QString& target) {
    const presets::Deployment& d = presets::deployment();
    const QJsonObject request{
        {QStringLiteral("text"), QJsonArray::fromStringList(texts)},
        {QStringLiteral("source_lang"), source},
        {QStringLiteral("target_lang"), target},
    };
    const http::Response response =
        http::postBody(httpsUrl(host(d), QStringLiteral("/v2/translate")), "application/json",
                       QJsonDocument(request).toJson(QJsonDocument::Compact),
                       {"Authorization: DeepL-Auth-Key " + d.deeplKey.toUtf8()});
    if (response.status != 200) {
        // Built before the 456 case so that its message can be reused there. The rethrown refusal
        // is marked lasting, which lets runChain put the service into its skip window instead of
        // asking again on the next automatic run.
        Refusal refusal = statusRefusal(response);
        // 456: the plan's characters are used up until the next period.
        if (response.status == 456)
            throw Refusal(QString::fromStdString(refusal.what()), 456, true);
        throw refusal;
    }
    // A reply that is not an object, or lacks the field, yields an undefined value here, so the
    // one array test covers those cases too.
    const QJsonValue list = readJson(response.body).object().value(QLatin1String("translations"));
    if (!list.isArray())
        unreadable(QStringLiteral("缺少 translations"));
    QStringList out;
    for (const QJsonValue& v : list.toArray()) {
        const QJsonValue text = v.toObject().value(QLatin1String("text"));
        // One bad entry rejects the whole batch. Leaving it out would shift the later translations
        // against their source texts.
        if (!text.isString())
            unreadable(QStringLiteral("缺少 text"));
        out << text.toString();
    }
    return out;
}

class Deepl : public Translator {
public:
    QString name() const override { return serviceName; }

    QStringList translate(const QStringList& texts, const QString& sourceName,
                          const QString& targetName) const override {
        // automaticOrder leaves this service out when there is no key, so this is mainly met when
        // the user picks it by name. The check comes before any language lookup or request.
        if (presets::deployment().deeplKey.isEmpty())
            throw http::Failure(http::Failure::Kind::Setup,
                                QStringLiteral("需要 DeepL API 密钥（VELDRA_DEEPL_KEY）"));
        // Source and target use different tables: 英语 is EN as a source but EN-US as a target.
        const QString source = codeFor(deeplSourceCodes(), serviceName, sourceName);
        const QString target = codeFor(deeplTargetCodes(), serviceName, targetName);
        BatchLimits limits;
        limits.maxCost = 60000; // the request may be 128 KiB
        limits.maxItems = 50;   // texts per request
        // Counts UTF-8 bytes, not characters, because the limit is on the size of the request. Two
        // Chinese characters take 3 bytes each, so they cost 2 * 3 + 4 = 10.
        limits.cost = [](const QString& t) { return int(t.toUtf8().size()) + 4; };
        return translateInBatches(texts, limits,
                                  [&](const QStringList& b) { return batch(b, source, target); });
    }
};

} // namespace

// The target table is derived from this one, so a row added here becomes a target language too. If
// the service wants another code for it as a target, the lambda in deeplTargetCodes needs a case
// as well.
const CodeTable& deeplSourceCodes() {
    static const CodeTable codes{
        {QStringLiteral("英语"), QStringLiteral("EN")},
        {QStringLiteral("中文"), QStringLiteral("ZH")},
        {QStringLiteral("日语"), QStringLiteral("JA")},
        {QStringLiteral("韩语"), QStringLiteral("KO")},
        {QStringLiteral("法语"), QStringLiteral("FR")},
        {QStringLiteral("俄语"), QStringLiteral("RU")},
        {QStringLiteral("西班牙语"), QStringLiteral("ES")},
        {QStringLiteral("意大利语"), QStringLiteral("IT")},
        {QStringLiteral("挪威语"), QStringLiteral("NB")},
        {QStringLiteral("乌克兰语"), QStringLiteral("UK")},
        {QStringLiteral("德语"), QStringLiteral("DE")},
        {QStringLiteral("葡萄牙语"), QStringLiteral("PT")},
        {QStringLiteral("芬兰语"), QStringLiteral("FI")},
    };
    return codes;
}

// As targets, English and Portuguese are named by their variety.
const CodeTable& deeplTargetCodes() {
    // The lambda runs once, on the first call, and changes a copy, so the source table keeps its
    // plain codes. Rows outside the three cases pass through: JA stays JA, while PT becomes PT-PT.
    static const CodeTable codes = [] {
        CodeTable t = deeplSourceCodes();
        for (auto& row : t) {
            if (row.second == QLatin1String("EN"))
                row.second = QStringLiteral("EN-US");
            else if (row.second == QLatin1String("PT"))
                row.second = QStringLiteral("PT-PT");
            else if (row.second == QLatin1String("ZH"))
                row.second = QStringLiteral("ZH-HANS");
        }
        return t;
    }();
    return codes;
}

// Succeeds without a key; the missing key is reported only when translate() is called. makeByName
// and the list of causes depend on name() working regardless.
std::unique_ptr<Translator> makeDeepl() {
    return std::make_unique<Deepl>();
}

} // namespace translation
