#include "overlay/backgroundColour.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace overlay {

namespace {
// 4 bits per channel: wide enough to merge a gradient's neighbours and
// antialiased edges, narrow enough to keep light grey apart from white.
constexpr int bucketBits = 4;
constexpr int bucketCount = 1 << (3 * bucketBits);
// Larger pictures are sampled on a grid: the mode needs no more.
constexpr int samplesWanted = 40000;

int bucketOf(QRgb pixel) {
    constexpr int shift = 8 - bucketBits;
    return ((qRed(pixel) >> shift) << (2 * bucketBits)) | ((qGreen(pixel) >> shift) << bucketBits) |
           (qBlue(pixel) >> shift);
}

struct Bucket {
    int count = 0;
    qint64 red = 0, green = 0, blue = 0;
};
} // namespace

QColor sampleBackground(const QImage& picture) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return QColor(Qt::white);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const qint64 pixels = qint64(rgb.width()) * rgb.height();
    const int stride = std::max(1, int(pixels / samplesWanted));
    const int step = std::max(1, int(std::sqrt(double(stride))));

    std::vector<Bucket> buckets(bucketCount);
    for (int y = 0; y < rgb.height(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += step) {
            Bucket& b = buckets[size_t(bucketOf(line[x]))];
            ++b.count;
            b.red += qRed(line[x]);
            b.green += qGreen(line[x]);
            b.blue += qBlue(line[x]);
        }
    }
    const Bucket& mode =
        *std::max_element(buckets.begin(), buckets.end(),
                          [](const Bucket& a, const Bucket& b) { return a.count < b.count; });
    // The mean of the pixels in the winning bucket, not its centre.
    return QColor(int(mode.red / mode.count), int(mode.green / mode.count),
                  int(mode.blue / mode.count));
}

QColor textColourOn(const QColor& background) {
    // Relative luminance, sRGB weights; 0.5 splits light from dark grounds.
    const double luminance =
        0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
    return luminance > 0.5 ? QColor(0x20, 0x20, 0x20) : QColor(0xf2, 0xf2, 0xf2);
}

} // namespace overlay
