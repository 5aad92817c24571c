/*
 * Sends one picture to an OCR service as a signed form post and turns the JSON reply into text
 * lines. ocrTencent calls Recognise, which gathers the picture, nonce, time stamp and credentials
 * for RecogniseGeneral; that one signs, posts and parses. A status other than 200 comes back as an
 * absent result, with the response left in the thread-local `refused`. ocrTencent therefore clears
 * `refused` before the call and reads it afterwards on the same thread. A reply that cannot be
 * parsed, or that carries a service error, is thrown straight through.
 */
#include "engines/signedReader.h"

#include "engines/pictureFile.h"
#include "presets/presets.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTextCodec>

#include <algorithm>
#include <string>

namespace signedReader {

namespace {

using http::Failure;

const QString servicePath = QStringLiteral("/fcgi-bin/ocr/ocr_generalocr");

// The reply behind the last absent result of this thread, so the failure can
// name the service's own status and words.
thread_local http::Response refused;

// 32 distinct characters of the 62, every ordered choice equally likely: the
// first 32 steps of a Fisher-Yates shuffle.
QString drawNonce() {
    std::string alphabet("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const int length = 32;
    const int size = static_cast<int>(alphabet.size());
    for (int i = 0; i < length; ++i) {
        // bounded() excludes its upper limit, so j runs from i to 61: the first step picks among
        // all 62 characters, the last (i = 31) among the 31 still unused. i itself must stay in
        // the range, or the orders would no longer be equally likely.
        const int j = i + QRandomGenerator::global()->bounded(size - i);
        std::swap(alphabet[i], alphabet[j]);
    }
    return QString::fromLatin1(alphabet.data(), length);
}

// The JSON reader would quietly put U+FFFD in place of a broken sequence.
void requireUtf8(const QByteArray& body) {
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(body.constData(), body.size(), &state);
    // A character cut off at the end of the body counts as remaining, not as invalid, so both
    // counters are needed.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        throw Failure(Failure::Kind::Parse, QStringLiteral("腾讯OCR的回复不是有效的 UTF-8 文本"));
}

RecognitionMap parseReply(const QByteArray& body) {
    requireUtf8(body);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Failure(Failure::Kind::Parse, QStringLiteral("腾讯OCR的回复不是有效的 JSON"));
    const QJsonObject reply = doc.object();

    // The service reports its errors with status 200 and a non-zero ret, often
    // next to an empty item_list; that must not pass for "no text found".
    const QJsonValue ret = reply.value(QStringLiteral("ret"));
    // A reply without `ret` passes on to the checks of its content. A `ret` of another type, even
    // the string "0" or null, counts as an error.
    if (!ret.isUndefined() && !(ret.isDouble() && ret.toDouble() == 0)) {
        const QString msg = reply.value(QStringLiteral("msg")).toString();
        throw Failure(
            Failure::Kind::Service,
            QStringLiteral("腾讯OCR返回错误 %1：%2")
                .arg(ret.isDouble() ? QString::number(ret.toDouble()) : ret.toVariant().toString(),
                     msg));
    }

    const QJsonValue data = reply.value(QStringLiteral("data"));
    // value() gives an undefined value for an absent key, so a missing `data` and one of the wrong
    // type both end here.
    if (!data.isObject())
        throw Failure(Failure::Kind::Parse, QStringLiteral("腾讯OCR的回复缺少 data"));
    const QJsonValue items = data.toObject().value(QStringLiteral("item_list"));
    if (!items.isArray())
        throw Failure(Failure::Kind::Parse, QStringLiteral("腾讯OCR的回复缺少 item_list"));

    RecognitionMap map;
    for (const QJsonValue& item : items.toArray()) {
        // An element that is not an object becomes an empty one, so it fails the string test too.
        // One bad row rejects the whole reply rather than losing a line silently.
        const QJsonValue text = item.toObject().value(QStringLiteral("itemstring"));
        if (!text.isString())
            throw Failure(Failure::Kind::Parse,
                          QStringLiteral("腾讯OCR的回复中有一行缺少 itemstring"));
        map.insert(text.toString(), item.toObject());
    }
    // An empty item_list gives an empty map, which is a valid result without text and differs from
    // the absent one.
    return map;
}

} // namespace

void RecognitionMap::insert(const QString& text, const QJsonObject& element) {
    // The test has to come before the insertion below, or each text would look known and never
    // reach m_keys. Texts A, B, A leave the keys A, B, with A holding the third element.
    if (!m_elements.contains(text))
        m_keys.append(text);
    m_elements.insert(text, element);
}

QString GetAccessToken(const FormData& formdata, const QString& app_key) {
    // Sorting a copy leaves the caller's order alone. The fields app_id, time_stamp, nonce_str,
    // image are signed as app_id, image, nonce_str, time_stamp; the key follows after the sort, so
    // it stays last whatever its name.
    FormData sorted = formdata;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const QByteArray text = http::formEncode(sorted) + "&app_key=" + app_key.toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper());
}

Recognition RecogniseGeneral(const QString& app_id, qint64 time_stamp, const QString& nonce_str,
                             const QString& image, const QString& app_key) {
    FormData formdata{{QStringLiteral("app_id"), app_id},
                      {QStringLiteral("time_stamp"), QString::number(time_stamp)},
                      {QStringLiteral("nonce_str"), nonce_str},
                      {QStringLiteral("image"), image}};
    // The signature is computed before `sign` is appended, so it covers just the four fields
    // above. The key enters the digest but is not itself a posted field.
    formdata.append({QStringLiteral("sign"), GetAccessToken(formdata, app_key)});

    const http::Response response = http::postForm(
        http::serviceUrl(QStringLiteral("https"), presets::deployment().tencentHost, servicePath),
        http::formEncode(formdata));
    if (response.status != 200) {
        refused = response;
        return std::nullopt;
    }
    return parseReply(response.body);
}

Recognition Recognise(const QString& img_path) {
    // The picture is read before the credentials are checked, so an unreadable file is reported
    // first. The time stamp is taken after the encoding, which therefore does not age it.
    const QString image = QString::fromLatin1(readPictureFile(img_path).toBase64());
    const QString nonce = drawNonce();
    const qint64 timeStamp = QDateTime::currentSecsSinceEpoch();
    const presets::Deployment& deployment = presets::deployment();
    // Without them the service could only refuse; say what is missing instead.
    QStringList missing;
    if (deployment.tencentAppId.isEmpty())
        missing << QStringLiteral("VELDRA_TENCENT_APP_ID");
    if (deployment.tencentAppKey.isEmpty())
        missing << QStringLiteral("VELDRA_TENCENT_APP_KEY");
    if (!missing.isEmpty())
        throw Failure(Failure::Kind::Setup,
                      QStringLiteral("未设置腾讯OCR的应用凭据：%1（环境变量或凭据文件）")
                          .arg(missing.join(QStringLiteral("、"))));
    return RecogniseGeneral(deployment.tencentAppId, timeStamp, nonce, image,
                            deployment.tencentAppKey);
}

LineList ocrTencent(const QString& path) {
    refused = http::Response();
    const Recognition result = Recognise(path);
    if (!result)
        throw http::Failure(
            http::Failure::Kind::Service,
            QStringLiteral("腾讯OCR服务没有给出结果（%1）")
                .arg(QString::fromStdString(
                    http::serviceFailure(QStringLiteral("腾讯OCR"), refused).what())));
    LineList lines;
    // Just the texts go on: the item_list elements are dropped here, and the records' boxes and
    // confidences keep their defaults.
    for (const QString& text : result->keys())
        lines.append(LineRecord{text});
    return lines;
}

} // namespace signedReader
