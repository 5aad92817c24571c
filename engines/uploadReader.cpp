#include "engines/uploadReader.h"

#include "core/failureReport.h"
#include "engines/pictureFile.h"
#include "platform/httpClient.h"
#include "presets/presets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace uploadReader {

namespace {

using http::Failure;

QString sogouUrl(const QString& path) {
    return http::serviceUrl(QStringLiteral("http"), presets::deployment().sogouHost, path);
}

QJsonDocument parseJson(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw Failure(
            Failure::Kind::Parse,
            QStringLiteral("搜狗OCR的回复不是有效的 JSON（%1）").arg(error.errorString()));
    // Valid JSON of any shape is returned; isNoResult and contents judge what it holds.
    return doc;
}

// {"success": 0} and nothing else, with 0 in any numeric form or false.
bool isNoResult(const QJsonDocument& answer) {
    if (!answer.isObject())
        return false;
    const QJsonObject object = answer.object();
    // The size test keeps an answer with further members, such as {"success": 0, "msg": "x"}, from
    // passing as a picture without text. It goes on to contents, which throws for the missing
    // `result`.
    if (object.size() != 1 || !object.contains(QStringLiteral("success")))
        return false;
    const QJsonValue success = object.value(QStringLiteral("success"));
    return (success.isDouble() && success.toDouble() == 0) ||
           (success.isBool() && !success.toBool());
}

// The trimmed `content` of every element of `result`; an answer of another
// shape is thrown.
QStringList contents(const QJsonDocument& answer) {
    // An answer that is not an object gives a null value here, so it meets the same error as one
    // lacking `result`.
    const QJsonValue result =
        answer.isObject() ? answer.object().value(QStringLiteral("result")) : QJsonValue();
    if (!result.isArray())
        throw Failure(Failure::Kind::Parse, QStringLiteral("搜狗OCR的回复缺少 result"));
    QStringList texts;
    for (const QJsonValue& element : result.toArray()) {
        const QJsonValue content = element.toObject().value(QStringLiteral("content"));
        if (!element.isObject() || !content.isString())
            throw Failure(Failure::Kind::Parse,
                          QStringLiteral("搜狗OCR的回复中有一行缺少 content"));
        // QString::trimmed removes exactly the Unicode white space, U+3000
        // and U+00A0 among it.
        texts.append(content.toString().trimmed());
    }
    // Content that trims to nothing is kept as an empty string, so there is one text for each
    // element of `result`.
    return texts;
}

void reportFailure(FailureReport& report, const std::exception& e) {
    report.report(FailureReport::Kind::error, QStringLiteral("警告"),
                  QStringLiteral("获取结果失败\n原因：") + QString::fromStdString(e.what()));
}

// The picture file's bytes as the one part of a multipart POST: the engine's
// request and the two-step variant's upload alike.
http::Response upload(const QString& servicePath, const QString& field, const QString& path,
                      const QString& fileName, const QString& contentType) {
    const QByteArray picture = readPictureFile(path);
    return http::postMultipart(sogouUrl(servicePath),
                               {http::Part{field, fileName, contentType, picture}});
}

void writeOut(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    // Flushing makes each piece visible at once, so post_image's output is out before get_content
    // starts its request.
    std::fflush(stdout);
}

} // namespace

LineList ocrSougou(const QString& path, FailureReport& report) {
    QJsonDocument answer;
    http::Response response;
    try {
        // The upload's name tells the service nothing about this machine.
        response = upload(QStringLiteral("/v2/ocr/json"), QStringLiteral("pic"), path,
                          QStringLiteral("screenshot.jpg"), QStringLiteral("image/jpg"));
        try {
            answer = parseJson(response.body);
        } catch (const Failure&) {
            if (response.status != 200)
                throw http::serviceFailure(QStringLiteral("搜狗OCR"), response);
            throw;
        }
    } catch (const Failure& e) {
        if (e.kind() == Failure::Kind::Cancelled)
            throw; // the user asked for it: no box
        reportFailure(report, e);
        return emptyResult();
    } catch (const std::exception& e) {
        reportFailure(report, e);
        return emptyResult();
    }
    if (isNoResult(answer))
        return emptyResult();
    QStringList texts;
    try {
        texts = contents(answer);
    } catch (const Failure& e) {
        // The status is not examined while the answer serves; when it does
        // not, a refusing status is the cause to name.
        if (response.status == 200)
            throw;
        throw Failure(
            e.kind(),
            QStringLiteral("%1（%2）")
                .arg(QString::fromStdString(e.what()),
                     QString::fromStdString(
                         http::serviceFailure(QStringLiteral("搜狗OCR"), response).what())));
    }
    LineList lines;
    for (const QString& text : texts)
        lines.append(LineRecord{text});
    return lines;
}

void post_image() {
    const QString fileName = QStringLiteral("1.jpg");
    const http::Response response =
        upload(QStringLiteral("/pic/upload_pic.jsp"), QStringLiteral("pic_path"), fileName,
               fileName, QString());
    const QString html = QString::fromUtf8(response.body);
    writeOut(QStringLiteral("html is ") + html + QLatin1Char('\n'));
    get_content(html);
}

void get_content(const QString& keywords) {
    // The value is encoded, so whatever the upload answered stays one value.
    const QString url = sogouUrl(QStringLiteral("/pic/ocr/ocrOnline.jsp")) +
                        QStringLiteral("?query=") + QString::fromLatin1(http::formEncode(keywords));
    const QJsonDocument answer = parseJson(http::get(url).body);
    // The whole answer is printed before its shape is checked, so it can still be seen when
    // contents throws. An answer that is not JSON throws earlier, before this function prints.
    writeOut(QString::fromUtf8(answer.toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
    for (const QString& text : contents(answer))
        writeOut(text + QLatin1Char('\n'));
}

} // namespace uploadReader
