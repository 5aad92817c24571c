#include "recognizer/pictureInput.h"

#include "platform/localFiles.h"
#include "recognizer/pictureEnds.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>

namespace pictureInput {

void checkSize(const QSize& size) {
    // Widened before multiplying, since two large int sides could overflow. 16384 × 3000 gives
    // 49,152,000 and passes; 8000 × 8000 keeps within the side bound but is refused at 64,000,000.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (size.width() > maximumSide || size.height() > maximumSide || pixels > maximumPixels)
        throw Refused(QStringLiteral("图片太大：%1 × %2 像素（约 %3 万像素），"
                                     "上限为 %4 万像素、每边 %5 像素")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(pixels / 10000)
                          .arg(maximumPixels / 10000)
                          .arg(maximumSide));
}

namespace {

// A small file of 16-bit channels unpacks into eight bytes a pixel.
void checkDecodedBytes(const QSize& size, QImage::Format format) {
    const int bits =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 perPixel = qMax(1, bits / 8);
    const qint64 bytes = qint64(size.width()) * size.height() * perPixel;
    if (bytes > maximumDecodedBytes)
        throw Refused(QStringLiteral("图片太大：%1 × %2 像素，每像素 %3 字节，解开后约 %4 MB，"
                                     "上限 %5 MB")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(perPixel)
                          .arg(bytes >> 20)
                          .arg(maximumDecodedBytes >> 20));
}

} // namespace

QImage decode(const QByteArray& bytes, const QString& shownName) {
    const auto refuse = [&](const QString& cause) {
        return Refused(QStringLiteral("无法读取图片：%1（%2）").arg(shownName, cause));
    };
    if (bytes.isEmpty())
        throw refuse(QStringLiteral("文件是空的"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A photo's EXIF orientation says which way up it is.
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        throw refuse(QStringLiteral("不支持这种图片格式"));
    const QSize size = reader.size();
    if (!size.isValid())
        throw refuse(QStringLiteral("图片已损坏，读不出大小"));
    checkSize(size);
    checkDecodedBytes(size, reader.imageFormat());
    if (!pictureEnds::complete(bytes, format))
        throw refuse(QStringLiteral("图片不完整，文件在中途断了"));
    QImage picture;
    if (!reader.read(&picture))
        throw refuse(QStringLiteral("图片已损坏：%1").arg(reader.errorString()));
    return picture;
}

QByteArray fileBytes(const QByteArray& nativePath, const QString& shownName) {
    const QString name = shownName.isEmpty() ? QString::fromLocal8Bit(nativePath) : shownName;
    try {
        return localFiles::readFile(nativePath, maximumFileBytes);
    } catch (const localFiles::Failure& e) {
        throw Refused(
            QStringLiteral("无法读取图片：%1（%2）").arg(name, QString::fromStdString(e.what())));
    }
}

QImage readFile(const QByteArray& nativePath, const QString& shownName) {
    return decode(fileBytes(nativePath, shownName),
                  shownName.isEmpty() ? QString::fromLocal8Bit(nativePath) : shownName);
}

QImage fromMimeData(const QMimeData& data) {
    // The data's own order decides: the first supported format with bytes is decoded, and if that
    // is refused the later ones are not tried.
    for (const QString& format : data.formats()) {
        if (format.startsWith(QLatin1String("image/")) &&
            QImageReader::supportedMimeTypes().contains(format.toLatin1())) {
            const QByteArray bytes = data.data(format);
            if (!bytes.isEmpty())
                return decode(bytes, QStringLiteral("剪贴板图片"));
        }
    }
    if (!data.hasImage()) {
        // A picture the readers here cannot decode is still a picture: say so.
        for (const QString& format : data.formats())
            if (format.startsWith(QLatin1String("image/")) && !data.data(format).isEmpty())
                throw Refused(
                    QStringLiteral("无法读取剪贴板图片（不支持这种图片格式：%1）").arg(format));
        return QImage();
    }
    // A null image skips the check and is returned as "no picture".
    const QImage picture = qvariant_cast<QImage>(data.imageData());
    if (!picture.isNull())
        checkSize(picture.size());
    return picture;
}

} // namespace pictureInput
