// Tencent TranSmart, keyless: a list of texts in, a list of translations out.
#include "presets/presets.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <QJsonArray>
#include <QJsonObject>

namespace translation {

namespace {

// Sends one batch as a single POST and returns the translations in the answer's order. It has the
// shape of BatchTranslator::Send, so the language codes arrive already looked up. Failures leave
// as exceptions, never as a short list.
QStringList batch(const QStringList& texts, const QString& source, const QString& target) {
    const QJsonObject request{
        {QStringLiteral("header"),
         QJsonObject{{QStringLiteral("fn"), QStringLiteral("auto_translation")}}},
        {QStringLiteral("type"), QStringLiteral("plain")},
        {QStringLiteral("source"),
         QJsonObject{{QStringLiteral("lang"), source},
                     {QStringLiteral("text_list"), QJsonArray::fromStringList(texts)}}},
        {QStringLiteral("target"), QJsonObject{{QStringLiteral("lang"), target}}},
    };
    const http::Response response =
        http::postBody(httpsUrl(presets::deployment().transmartHost, QStringLiteral("/api/imt")),
                       "application/json", QJsonDocument(request).toJson(QJsonDocument::Compact));
    if (response.status != 200)
        throw statusRefusal(response);
    const QJsonObject answer = readJson(response.body).object();
    const QJsonValue list = answer.value(QLatin1String("auto_translation"));
    // The list alone decides success; the return code is looked at only when there is none.
    if (!list.isArray()) {
        // Its refusals come with status 200 and a return code in the header.
        const QJsonObject header = answer.value(QLatin1String("header")).toObject();
        const QString code = header.value(QLatin1String("ret_code")).toString();
        // A missing or non-text code reads as empty. That case, and "succ" without a list, fall
        // through to the Parse failure below, which lastingRefusal counts as lasting, unlike this
        // Refusal.
        if (!code.isEmpty() && code != QLatin1String("succ")) {
            const QString message = header.value(QLatin1String("message")).toString();
            // Code "error" with message "bad lang" gives "拒绝了请求（error：bad lang）". Both are filled
            // in by one arg call, so a "%1" in the service's text stays as it is.
            throw Refusal(
                QStringLiteral("拒绝了请求（%1%2）")
                    .arg(code, message.isEmpty() ? QString() : QStringLiteral("：") + message),
                0, false);
        }
        unreadable(QStringLiteral("缺少 auto_translation"));
    }
    return textsOf(list.toArray());
}

} // namespace

std::unique_ptr<Translator> makeTransmart() {
    BatchLimits limits;
    // Anything else in BatchLimits keeps its default.
    limits.maxCost = 5000;
    return std::make_unique<BatchTranslator>(ids::TranslationService::transmart, limits, batch);
}

} // namespace translation
