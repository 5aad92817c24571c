// Baidu's translation open platform with the user's own APP ID and key:
// texts a line each in one signed form, one result per line.
#include "presets/presets.h"
#include "translation/languageCodes.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>

namespace translation {

namespace {

// The table is static, so it is built on the first call and reused afterwards. A code that is not
// in it yields the fallback text, so the message sendLines puts together has something between its
// brackets for any code.
QString errorMeaning(const QString& code) {
    static const QHash<QString, QString> meanings{
        {QStringLiteral("52001"), QStringLiteral("请求超时")},
        {QStringLiteral("52002"), QStringLiteral("百度系统错误")},
        {QStringLiteral("52003"), QStringLiteral("未授权用户：请检查 APP ID，以及服务是否已开通")},
        {QStringLiteral("54000"), QStringLiteral("必填参数为空")},
        {QStringLiteral("54001"), QStringLiteral("签名错误：请检查密钥")},
        {QStringLiteral("54003"), QStringLiteral("访问频率受限")},
        {QStringLiteral("54004"), QStringLiteral("账户余额不足")},
        {QStringLiteral("54005"), QStringLiteral("长文本请求过于频繁")},
        {QStringLiteral("58000"), QStringLiteral("客户端 IP 不在允许之列")},
        {QStringLiteral("58001"), QStringLiteral("不支持这个语言方向")},
        {QStringLiteral("58002"), QStringLiteral("服务已关闭")},
        {QStringLiteral("90107"), QStringLiteral("认证未通过或尚未生效")},
    };
    return meanings.value(code, QStringLiteral("未知错误"));
}

// Refusals the same request would meet again within minutes.
bool lastingError(const QString& code) {
    // The answer goes into the Refusal that sendLines throws. Timeouts (52001), system errors
    // (52002) and codes unknown to this list come out as false, as does 58001, which concerns one
    // language pair rather than the account.
    static const QStringList codes{
        QStringLiteral("52003"), QStringLiteral("54001"), QStringLiteral("54003"),
        QStringLiteral("54004"), QStringLiteral("54005"), QStringLiteral("58000"),
        QStringLiteral("58002"), QStringLiteral("90107"),
    };
    return codes.contains(code);
}

// Expects lines without line breaks and without blank ones, since the reply is matched to them by
// position and count alone. batch prepares them that way.
QStringList sendLines(const QStringList& lines, const QString& source, const QString& target) {
    const presets::Deployment& d = presets::deployment();
    const QString q = lines.join(QLatin1Char('\n'));
    // A number from 0 to 999999999. The same string must go into the signature and into the form,
    // so it is drawn once and kept.
    const QString salt = QString::number(QRandomGenerator::global()->bounded(1000000000));
    // The order is fixed: APP ID, text, salt, key. The hash is taken over the plain UTF-8 text,
    // before formEncode touches it; signing the encoded form would give a different digest.
    const QByteArray sign =
        QCryptographicHash::hash((d.baiduFanyiAppId + q + salt + d.baiduFanyiKey).toUtf8(),
                                 QCryptographicHash::Md5)
            .toHex();
    const http::Fields fields{
        {QStringLiteral("q"), q},       {QStringLiteral("from"), source},
        {QStringLiteral("to"), target}, {QStringLiteral("appid"), d.baiduFanyiAppId},
        {QStringLiteral("salt"), salt}, {QStringLiteral("sign"), QString::fromLatin1(sign)},
    };
    const http::Response response =
        http::postForm(httpsUrl(d.baiduFanyiHost, QStringLiteral("/api/trans/vip/translate")),
                       http::formEncode(fields));
    if (response.status != 200)
        throw statusRefusal(response);
    const QJsonObject answer = readJson(response.body).object();
    const QJsonValue codeValue = answer.value(QLatin1String("error_code"));
    // The code is accepted as a JSON number or as a string: 54001 and "54001" both become "54001".
    // A missing error_code gives an empty string, which the next test takes as no error.
    const QString code =
        codeValue.isDouble() ? QString::number(codeValue.toInt()) : codeValue.toString();
    if (!code.isEmpty() && code != QLatin1String("52000")) {
        const QString message = answer.value(QLatin1String("error_msg")).toString();
        // The three-string arg() fills all places in one pass, so a "%1" inside the service's own
        // message is left as it is. With 54004 and no message the text reads 错误 54004（账户余额不足）.
        throw Refusal(QStringLiteral("错误 %1（%2）%3")
                          .arg(code, errorMeaning(code),
                               message.isEmpty() ? QString() : QStringLiteral("：") + message),
                      0, lastingError(code));
    }
    const QJsonValue results = answer.value(QLatin1String("trans_result"));
    if (!results.isArray())
        unreadable(QStringLiteral("缺少 trans_result"));
    QStringList out;
    for (const QJsonValue& v : results.toArray()) {
        // An entry that is not an object turns into an empty one here, so it fails the same dst
        // test as an object without that field.
        const QJsonValue dst = v.toObject().value(QLatin1String("dst"));
        if (!dst.isString())
            unreadable(QStringLiteral("缺少 dst"));
        out << dst.toString();
    }
    // batch takes the results by index, so a missing or extra line would shift each later
    // translation onto the wrong line, or run past the end of the list.
    if (out.size() != lines.size())
        unreadable(QStringLiteral("送出 %1 行，译文 %2 行").arg(lines.size()).arg(out.size()));
    return out;
}

// The service answers line by line and leaves blank lines out, so the texts
// go as their non-blank lines and the blank ones are put back.
QStringList batch(const QStringList& texts, const QString& source, const QString& target) {
    // First pass: collects the non-blank lines of all texts into one list. For the texts "a\n\nb"
    // and "c" it holds a, b, c; the second pass turns the results A, B, C into "A\n\nB" and "C".
    QStringList lines;
    for (const QString& text : texts) {
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        }
    }
    const QStringList translated = sendLines(lines, source, target);
    QStringList out;
    // Counts through the results across all texts, so it must not start again for each text.
    int next = 0;
    for (const QString& text : texts) {
        QStringList rebuilt;
        // The blank test has to match the one in the first pass, or next would drift from the
        // lines that were sent. Blank lines return with their own spaces; the others come back
        // without the indentation trimmed off before sending.
        for (const QString& line : text.split(QLatin1Char('\n')))
            rebuilt << (line.trimmed().isEmpty() ? line : translated.at(next++));
        out << rebuilt.join(QLatin1Char('\n'));
    }
    return out;
}

class Baidu : public Translator {
public:
    ids::TranslationService service() const override { return ids::TranslationService::baidu; }

    QStringList translate(const QStringList& texts, ids::TranslationSource sourceLanguage,
                          ids::Language targetLanguage) const override {
        const presets::Deployment& d = presets::deployment();
        // automaticOrder already leaves this service out when either setting is empty, but make()
        // creates it regardless, so the check is repeated here before any request goes out.
        if (d.baiduFanyiAppId.isEmpty() || d.baiduFanyiKey.isEmpty())
            throw http::Failure(
                http::Failure::Kind::Setup,
                QStringLiteral("需要百度翻译开放平台的 APP ID 和密钥（"
                               "VELDRA_BAIDU_FANYI_APP_ID、VELDRA_BAIDU_FANYI_KEY）"));
        const QString source = sourceCodeFor(service(), sourceLanguage);
        const QString target = codeFor(service(), targetLanguage, Side::target);
        BatchLimits limits;
        limits.maxCost = 5000; // the service takes about 6,000 bytes per request
        limits.maxItems = 100;
        // Counts UTF-8 bytes, not characters, plus one for the line break that joins the texts:
        // "你好" costs 7.
        limits.cost = [](const QString& t) { return int(t.toUtf8().size()) + 1; };
        return translateInBatches(texts, limits,
                                  [&](const QStringList& b) { return batch(b, source, target); });
    }
};

} // namespace

std::unique_ptr<Translator> makeBaidu() {
    return std::make_unique<Baidu>();
}

} // namespace translation
