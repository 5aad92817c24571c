#pragma once

#include <QColor>

class QImage;

namespace overlay {

// The colour most of the picture shows, taken as the background the text was
// drawn on: screen text covers far fewer pixels than the ground under it.
// Near colours (antialiasing, JPEG noise) count together. White for a picture
// with no pixels.
QColor sampleBackground(const QImage& picture);

// A text colour that reads on `background`: near-black on light grounds,
// near-white on dark ones.
QColor textColourOn(const QColor& background);

} // namespace overlay
