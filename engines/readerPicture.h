#pragma once

#include <QColor>
#include <QRect>

#include <QVector>

class QImage;

// A picture made ready for the offline readers, which see what a user drags:
// crops tight around the ink, transparent backgrounds, single small lines.
namespace readerPicture {

// The picture with no transparency left: its pixels laid over white when the
// ink (what is drawn) is dark, over black when it is light. The colour stored
// under a transparent pixel means nothing (often black, under black text).
// Opaque pictures come back as they are.
QImage opaque(const QImage& picture);

// The most common colour along the picture's edge: its background, even
// where ink touches the edge.
QColor edgeColour(const QImage& picture);

// The picture grown by `margin` pixels on each side in its edge colour, so
// that text touching the edge lies inside the picture as a detector expects.
QImage padded(const QImage& picture, int margin);

// Which columns of the picture carry no ink: none of their pixels stands out
// from its most common grey (the background).
QVector<bool> blankColumns(const QImage& picture);

// The part of `area` of `grey` (Format_Grayscale8) where text may be: the
// bounds of its sharp edges (neighbours whose grey differs by sharpStep or
// more), grown by `margin` within `area`; empty where `area` is flat or
// softly shaded. Low-contrast text (grey #bbb on white) still has edges of
// over 30.
constexpr int sharpStep = 16;
QRect sharpBounds(const QImage& grey, const QRect& area, int margin);

// Whether anything is drawn on the picture: a pixel that stands out from its
// most common grey.
bool hasInk(const QImage& picture);

// Where the ink of a picture lies when it forms one line: a single band of
// inked rows (an underline's gap of a pixel counts as inside it), no
// higher than `maximumHeight`, in parts that blank columns wider than
// `partGap` line heights keep apart (columns of a table, texts side by side).
// Nothing for blank pictures or several lines.
QVector<QRect> oneLine(const QImage& picture, int maximumHeight, double partGap);

// How a line of ink in `part` of the picture is tilted: the angle (degrees,
// clockwise as on screen, within maximumTilt) that lines its ink up in the
// fewest rows, and its extent across the line turned level. 0 when level
// reads as well as any tilt.
struct Tilt {
    double angle = 0;
    double across = 0;
};
constexpr double maximumTilt = 6;
Tilt inkTilt(const QImage& picture, const QRect& part);

} // namespace readerPicture
