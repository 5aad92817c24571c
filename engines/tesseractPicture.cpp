#include "engines/tesseractPicture.h"

#include "engines/greyInk.h"
#include "engines/tesseractOrientation.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tesseractPicture {

namespace {

// Pictures are scaled so that their text lines are about this high. At their
// own size, screen text of 11 to 24 pixels lost lines (whole Chinese ones,
// final full stops) and large Chinese text was read as Latin garbage under
// "eng+chi_sim"; this height read 117 of 120 rendered lines from 11 to 64
// pixels right, better than 32, 36 or 44.
constexpr double lineHeight = 40;
constexpr double minimumScale = 0.5;
constexpr double maximumScale = 2;
// Never scaled up beyond this many pixels, to bound time and memory.
constexpr double pixelLimit = 16e6;

} // namespace

int typicalLineHeight(const QImage& grey) {
    const int background = greyInk::background(grey);
    std::vector<int> bands;
    int band = 0;
    for (int y = 0; y <= grey.height(); ++y) {
        int ink = 0;
        if (y < grey.height()) {
            const uchar* row = grey.constScanLine(y);
            for (int x = 0; x < grey.width() && ink < 2; ++x)
                ink += greyInk::isInk(row[x], background) ? 1 : 0;
        }
        if (ink >= 2) {
            ++band;
        } else {
            if (band >= 5) // thinner bands are rules and underlines
                bands.push_back(band);
            band = 0;
        }
    }
    if (bands.empty())
        return 0;
    std::nth_element(bands.begin(), bands.begin() + bands.size() / 2, bands.end());
    return bands[bands.size() / 2];
}

std::pair<QImage, double> scaledForReading(const QImage& grey, int textHeight) {
    double scale = 1;
    if (textHeight > 0) {
        const double pixels = double(grey.width()) * grey.height();
        scale = std::clamp(lineHeight / textHeight, minimumScale, maximumScale);
        scale = std::min(scale, std::max(1.0, std::sqrt(pixelLimit / pixels)));
    }
    if (std::abs(scale - 1) <= 0.1)
        return {grey, 1.0};
    return {grey.scaled((QSizeF(grey.size()) * scale).toSize(), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_Grayscale8),
            scale};
}

QImage turned(const QImage& picture, int degrees) {
    return picture.transformed(
        QImage::trueMatrix(QTransform().rotate(degrees), picture.width(), picture.height()));
}

int orientationOf(const QImage& grey) {
    int textHeight = typicalLineHeight(grey);
    if (const int across = typicalLineHeight(turned(grey, 90)))
        textHeight = textHeight ? std::min(textHeight, across) : across;
    return tesseractOrientation::uprightTurn(scaledForReading(grey, textHeight).first);
}

} // namespace tesseractPicture
