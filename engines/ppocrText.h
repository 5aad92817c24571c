#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// The arithmetic around the PP-OCR networks, free of any run time: the DB
// detector's post-processing, the recogniser's CTC decoding and the order of
// the lines read.
namespace ppocrText {

// The detector's input size for a picture of `size`: sides rounded to
// multiples of 32, the longer one at most detectionSideLimit (larger pictures
// are scaled down, keeping their shape).
constexpr int detectionSideLimit = 1600;
QSize detectionSize(const QSize& size);

// The detector's probability map, one value per pixel of its input, row by row.
struct ProbabilityMap {
    const float* values;
    int width;
    int height;
};

// Text-line boxes in map coordinates: the map binarised at 0.3, one box per
// connected region whose mean probability reaches 0.6, grown by the DB unclip
// ratio 1.5 (the detector was trained on lines shrunk by as much), clipped to
// the map. Regions too thin to be text are dropped.
QVector<QRect> textBoxes(const ProbabilityMap& map);

// The recogniser's answer for one line: `steps` rows of `classes` scores.
// Greedy CTC: the best class per step, repeats merged, class 0 (the blank)
// dropped; class k reads keys[k - 1], and the class after the last key is the
// space. `confidence` gets the mean score of the characters kept (0 if none).
QString ctcDecode(const float* scores, int steps, int classes, const QStringList& keys,
                  float* confidence = nullptr);

// One line read, where it was found.
struct Line {
    QRect box;
    QString text;
};

// Lines top to bottom; boxes that share a row (each one's vertical middle
// inside the other) left to right, joined into one line: directly where they
// nearly touch, with a space across a wider gap.
QStringList inReadingOrder(QVector<Line> lines);

} // namespace ppocrText
