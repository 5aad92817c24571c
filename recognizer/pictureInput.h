#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <stdexcept>

class QMimeData;

// Pictures from outside (a file, the clipboard, a drop): their size is read
// from the header and checked before any pixel is decoded, so a small file
// that unpacks into gigabytes is refused instead of run.
namespace pictureInput {

constexpr qint64 maximumPixels = 50'000'000;
constexpr int maximumSide = 16384;
// What a picture may take once decoded: the largest at four bytes a pixel.
// A picture of 16 bits a channel takes twice that a pixel.
constexpr qint64 maximumDecodedBytes = maximumPixels * 4;
// A picture file larger than this is refused before it is read.
constexpr qint64 maximumFileBytes = 200 << 20;

// A picture that cannot or must not be decoded; the message names the cause
// (its size against the bound, an unknown format) for the user as it stands.
class Refused : public std::runtime_error {
public:
    explicit Refused(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Throws Refused when `size` is over the bound.
void checkSize(const QSize& size);

// Decodes picture file bytes after checking the size in their header.
QImage decode(const QByteArray& bytes, const QString& shownName);

// Reads and decodes the file named by the bytes of `nativePath` (not
// necessarily UTF-8), called `shownName` in messages (the path itself when
// empty). Throws Refused.
QImage readFile(const QByteArray& nativePath, const QString& shownName = QString());
// The file's bytes as readFile() reads them, not decoded. Throws Refused.
QByteArray fileBytes(const QByteArray& nativePath, const QString& shownName = QString());

// The picture in clipboard or drop data: encoded picture formats are checked
// before decoding; a picture already decoded in this process is checked as
// it is. A null picture when the data holds none. Throws Refused.
QImage fromMimeData(const QMimeData& data);

} // namespace pictureInput
