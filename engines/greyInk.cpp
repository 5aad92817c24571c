/*
 * Counts each grey in a 256-bin histogram and returns the fullest bin; on a tie the darker grey
 * wins, and an empty picture gives 0.
 */
#include "engines/greyInk.h"

#include <QImage>

#include <algorithm>
#include <array>

namespace greyInk {

int background(const QImage& grey) {
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[row[x]];
    }
    return int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

} // namespace greyInk
