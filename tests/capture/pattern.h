#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

// A picture in which every device pixel of a 4096 x 4096 desktop has its own
// colour, so a captured region shows exactly where it came from.
namespace capturePattern {

inline QRgb at(int x, int y) {
    return qRgb(x & 0xff, y & 0xff, (((x >> 8) & 0xf) << 4) | ((y >> 8) & 0xf));
}

// The pattern of a whole desktop of `size` device pixels.
inline QImage picture(const QSize& size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = at(x, y);
    }
    return picture;
}

// Empty when every pixel of `picture` is the pattern's pixel of `region`, to
// within `tolerance` in each channel.
inline QString mismatch(const QImage& picture, const QRect& region, int tolerance = 0) {
    if (picture.size() != region.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(picture.width())
            .arg(picture.height())
            .arg(region.width())
            .arg(region.height());
    for (int y = 0; y < region.height(); ++y)
        for (int x = 0; x < region.width(); ++x) {
            const QRgb expected = at(region.x() + x, region.y() + y);
            const QRgb got = picture.pixel(x, y) | 0xff000000;
            if (qAbs(qRed(got) - qRed(expected)) > tolerance ||
                qAbs(qGreen(got) - qGreen(expected)) > tolerance ||
                qAbs(qBlue(got) - qBlue(expected)) > tolerance)
                return QStringLiteral("pixel %1,%2 is #%3, expected #%4 (pattern at %5,%6)")
                    .arg(x)
                    .arg(y)
                    .arg(got & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(expected & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(region.x() + x)
                    .arg(region.y() + y);
        }
    return QString();
}

} // namespace capturePattern
