#include "platform/httpMultipart.h"

#include <QRandomGenerator>

namespace http {

namespace {

// Quotes and line breaks in names are escaped as browsers do.
QByteArray dispositionValue(const QString& text) {
    QByteArray out = text.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

} // namespace

MultipartBody multipartBody(const QList<Part>& parts) {
    MultipartBody body;
    bool clash = true;
    while (clash) {
        body.boundary = "------------------------veldra" +
                        QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                        QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        clash = false;
        for (const Part& p : parts)
            clash = clash || p.data.contains(body.boundary);
    }
    for (const Part& p : parts) {
        body.bytes += "--" + body.boundary + "\r\n";
        body.bytes += "Content-Disposition: form-data; name=\"" + dispositionValue(p.name) + '"';
        if (!p.fileName.isEmpty())
            body.bytes += "; filename=\"" + dispositionValue(p.fileName) + '"';
        body.bytes += "\r\n";
        if (!p.contentType.isEmpty())
            body.bytes += "Content-Type: " + p.contentType.toUtf8() + "\r\n";
        body.bytes += "\r\n" + p.data + "\r\n";
    }
    body.bytes += "--" + body.boundary + "--\r\n";
    return body;
}

} // namespace http
