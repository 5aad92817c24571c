#include "recognizer/pictureEnds.h"

#include <QtEndian>

namespace pictureEnds {

namespace {

quint32 big32(const QByteArray& bytes, qint64 at) {
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint32 little32(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Chunk by chunk to IEND; a chunk that runs past the end means bytes are missing.
bool pngComplete(const QByteArray& bytes) {
    qint64 at = 8;
    while (at + 12 <= bytes.size()) {
        const qint64 length = big32(bytes, at);
        if (bytes.mid(int(at + 4), 4) == "IEND")
            return true;
        at += 12 + length;
    }
    return false;
}

// Segment by segment to the first scan, then an end-of-image marker after it:
// one before it may belong to an embedded thumbnail.
bool jpegComplete(const QByteArray& bytes) {
    qint64 at = 2;
    while (at + 4 <= bytes.size()) {
        if (uchar(bytes[int(at)]) != 0xFF)
            return true; // not a layout this knows: leave it to the reader
        const uchar marker = uchar(bytes[int(at + 1)]);
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        const qint64 length = (uchar(bytes[int(at + 2)]) << 8) | uchar(bytes[int(at + 3)]);
        if (marker == 0xDA)
            return bytes.indexOf("\xFF\xD9", int(at + 2 + length)) >= 0;
        at += 2 + length;
    }
    return false;
}

bool gifComplete(const QByteArray& bytes) {
    int end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\0' || bytes[end - 1] == '\n'))
        --end;
    return end > 0 && bytes[end - 1] == ';';
}

// Uncompressed bitmaps: the pixel rows the header promises must be there.
bool bmpComplete(const QByteArray& bytes) {
    if (bytes.size() < 34)
        return false;
    const qint64 offset = little32(bytes, 10);
    const qint64 header = little32(bytes, 14);
    if (header < 40)
        return true;
    const qint64 width = qint32(little32(bytes, 18));
    const qint64 height = qAbs(qint64(qint32(little32(bytes, 22))));
    const int bits = qFromLittleEndian<quint16>(bytes.constData() + 28);
    const quint32 compression = little32(bytes, 30);
    if (compression != 0 && compression != 3)
        return true;
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return offset + stride * height <= bytes.size();
}

} // namespace

bool complete(const QByteArray& bytes, const QByteArray& format) {
    if (format == "png")
        return pngComplete(bytes);
    if (format == "jpeg" || format == "jpg")
        return jpegComplete(bytes);
    if (format == "gif")
        return gifComplete(bytes);
    if (format == "bmp" || format == "dib")
        return bmpComplete(bytes);
    return true;
}

} // namespace pictureEnds
