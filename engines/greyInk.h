#pragma once

#include <QtGlobal>

class QImage;

// Ink on screen text: what differs clearly from the picture's most common
// grey, its background. Both offline readers find lines and word gaps so.
namespace greyInk {

// The most common grey of a Format_Grayscale8 picture.
int background(const QImage& grey);

inline bool isInk(uchar value, int background) {
    return qAbs(int(value) - background) > 64;
}

} // namespace greyInk
