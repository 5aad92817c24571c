#pragma once

#include <QImage>

#include <utility>

// Pictures prepared for Tesseract: scaled to the line height it reads best,
// turned, and asked which way is up.
namespace tesseractPicture {

// The median height of the bands of rows that carry ink, the ink being what
// differs clearly from the most common grey (the background). 0 without text.
int typicalLineHeight(const QImage& grey);

// `grey` scaled so that its lines of `textHeight` are about the height
// Tesseract reads best, within bounds of scale and pixels; and the scale.
std::pair<QImage, double> scaledForReading(const QImage& grey, int textHeight);

// `picture` turned by `degrees` clockwise.
QImage turned(const QImage& picture, int degrees);

// The orientation detection on `grey` with its lines, standing or lying,
// scaled to the height it reads best: the clockwise turn that makes it
// upright, 0 when unsure.
int orientationOf(const QImage& grey);

} // namespace tesseractPicture
