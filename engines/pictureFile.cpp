/*
 * Reads a picture file into memory, turning open and read failures into one exception.
 */
#include "engines/pictureFile.h"

#include "platform/httpClient.h"

#include <QFile>

QByteArray readPictureFile(const QString& path) {
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // readAll() has no way to report errors, so error() tells a failed read from an empty file.
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw http::Failure(
            http::Failure::Kind::Parse,
            QStringLiteral("无法读取图片文件 %1（%2）").arg(path, file.errorString()));
    return bytes;
}
