// Google, keyless, in two forms: the dictionary extension's form, which
// takes several texts per request, and the older gtx form, which answered
// 429 to every first request at times but is still worth a try.
#include "presets/presets.h"
#include "translation/languageCodes.h"
#include "translation/textPieces.h"
#include "translation/translator.h"

#include <QJsonArray>

namespace translation {

namespace {

// The service refuses URLs much longer than about 2 KB.
constexpr int dictQueryBytes = 1800;
// The gtx form takes about 5,000 characters per request.
constexpr int gtxUnits = 5000;

// An entry of the reply is either the translation itself or a list that starts with it: "你好" and
// ["你好", "en"] both give 你好. The function ends without a return, so it relies on unreadable() not
// coming back.
QString dictPiece(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isArray() && !v.toArray().isEmpty() && v.toArray().at(0).isString())
        return v.toArray().at(0).toString();
    unreadable(QStringLiteral("译文不是文字"));
}

// Each text becomes a q parameter of its own, and the reply is read as one entry per text in the
// same order. The texts are part of the URL, so the caller must have kept the batch within
// dictQueryBytes.
QStringList dictBatch(const QStringList& texts, const QString& source, const QString& target) {
    QByteArray query = "/translate_a/t?client=dict-chrome-ex&sl=" + http::formEncode(source) +
                       "&tl=" + http::formEncode(target);
    for (const QString& text : texts)
        query += "&q=" + http::formEncode(text);
    const http::Response response =
        http::get(httpsUrl(presets::deployment().googleDictHost, QString::fromLatin1(query)));
    if (response.status != 200)
        throw statusRefusal(response);
    const QJsonDocument doc = readJson(response.body);
    if (!doc.isArray())
        unreadable(QStringLiteral("不是译文列表"));
    QStringList out;
    for (const QJsonValue& v : doc.array())
        out << dictPiece(v);
    return out;
}

// root[0][i][0] for every segment, nulls skipped.
QString gtxAnswer(const QByteArray& body) {
    const QJsonDocument doc = readJson(body);
    if (!doc.isArray() || doc.array().isEmpty() || !doc.array().at(0).isArray())
        unreadable(QStringLiteral("没有译文段落"));
    QString translated;
    for (const QJsonValue& segment : doc.array().at(0).toArray()) {
        if (!segment.isArray() || segment.toArray().isEmpty())
            unreadable(QStringLiteral("段落形状不对"));
        const QJsonValue piece = segment.toArray().at(0);
        if (piece.isNull())
            continue;
        if (!piece.isString())
            unreadable(QStringLiteral("译文不是文字"));
        translated += piece.toString();
    }
    return translated;
}

// Only the fixed parameters and language codes are in the URL. Line breaks within the text are
// sent along, which gtxBatch uses to carry several texts at once.
QString gtxOne(const QString& text, const QString& source, const QString& target) {
    const QByteArray query = "/translate_a/single?client=gtx&sl=" + http::formEncode(source) +
                             "&tl=" + http::formEncode(target) + "&dt=t";
    // The text goes in the body: the service refuses long URLs.
    const http::Response response =
        http::postForm(httpsUrl(presets::deployment().translateHost, QString::fromLatin1(query)),
                       http::formEncode(http::Fields{{QStringLiteral("q"), text}}));
    if (response.status != 200)
        throw statusRefusal(response);
    return gtxAnswer(response.body);
}

// Several texts go in one request, a line each; should the lines not come
// back one for one, each text goes alone.
QStringList gtxBatch(const QStringList& texts, const QString& source, const QString& target) {
    if (texts.size() > 1) {
        const QStringList lines =
            gtxOne(texts.join(QLatin1Char('\n')), source, target).split(QLatin1Char('\n'));
        QStringList out;
        int next = 0;
        for (const QString& text : texts) {
            const int count = text.count(QLatin1Char('\n')) + 1;
            if (next + count > lines.size())
                break;
            out << lines.mid(next, count).join(QLatin1Char('\n'));
            next += count;
        }
        // Both tests are needed: the first fails when lines are missing, the second when some are
        // left over. With four lines back for the three sent, both texts would be filled but next
        // is 3, so the split is not used.
        if (out.size() == texts.size() && next == lines.size())
            return out;
    }
    // Also the path for a batch of one, which needs no splitting and keeps its line breaks
    // whatever their number. For more texts it costs one extra request each.
    QStringList out;
    for (const QString& text : texts)
        out << gtxOne(text, source, target);
    return out;
}

class Google : public Translator {
public:
    ids::TranslationService service() const override { return ids::TranslationService::google; }

    QStringList translate(const QStringList& texts, ids::TranslationSource sourceLanguage,
                          ids::Language targetLanguage) const override {
        const QString source = sourceCodeFor(service(), sourceLanguage);
        const QString target = codeFor(service(), targetLanguage, Side::target);
        BatchLimits dict;
        dict.maxCost = dictQueryBytes;
        dict.cost = [](const QString& t) { return int(http::formEncode(t).size()) + 3; };
        try {
            return translateInBatches(
                texts, dict, [&](const QStringList& b) { return dictBatch(b, source, target); });
        } catch (const http::Failure& first) {
            if (operationOver(first))
                throw;
            BatchLimits gtx;
            gtx.maxCost = gtxUnits;
            gtx.cost = [](const QString& t) { return int(t.size()) + 1; };
            try {
                return translateInBatches(
                    texts, gtx, [&](const QStringList& b) { return gtxBatch(b, source, target); });
            } catch (const http::Failure& second) {
                if (operationOver(second))
                    throw;
                const QString both = QStringLiteral("dict-chrome-ex 接口：%1；gtx 接口：%2")
                                         .arg(QString::fromStdString(first.what()),
                                              QString::fromStdString(second.what()));
                throw Refusal(both, 0, lastingRefusal(first) && lastingRefusal(second));
            }
        }
    }
};

} // namespace

std::unique_ptr<Translator> makeGoogle() {
    return std::make_unique<Google>();
}

} // namespace translation
