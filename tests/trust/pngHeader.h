#pragma once

#include <QFile>
#include <QString>
#include <QtEndian>

#include <zlib.h>

namespace testSupport {

// A PNG file whose header claims `width` × `height` pixels, followed by no
// pixel data: reading its size costs nothing, decoding it would cost
// gigabytes. A program that refuses by the header never notices the lack.
inline QByteArray chunk(const char* type, const QByteArray& data) {
    char number[4];
    qToBigEndian<quint32>(quint32(data.size()), number);
    QByteArray out(number, 4);
    const QByteArray typed = QByteArray(type) + data;
    out += typed;
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
        number);
    out.append(number, 4);
    return out;
}

inline bool writePngHeader(const QString& path, int width, int height) {
    char numbers[8];
    qToBigEndian<quint32>(quint32(width), numbers);
    qToBigEndian<quint32>(quint32(height), numbers + 4);
    QByteArray ihdr(numbers, 8);
    ihdr.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes += chunk("IHDR", ihdr);
    bytes += chunk("IDAT", QByteArray()); // a reader looks this far for the size
    bytes += chunk("IEND", QByteArray());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace testSupport
