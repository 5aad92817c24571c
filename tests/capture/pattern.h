#pragma once

#include <QRgb>

// A picture in which every device pixel of a 4096 x 4096 desktop has its own
// colour, so a captured region shows exactly where it came from.
namespace capturePattern {

inline QRgb at(int x, int y) {
    return qRgb(x & 0xff, y & 0xff, (((x >> 8) & 0xf) << 4) | ((y >> 8) & 0xf));
}

} // namespace capturePattern
