#pragma once

#include <QString>
#include <QVector>

class QColor;
class QImage;
namespace ppocrModel {
struct Model;
}
namespace ppocrNetwork {
class RunControl;
}
namespace ppocrText {
struct LineBox;
}

// The CRNN recogniser over line pictures: batched by width, long lines cut
// at word gaps, Latin lines read again at the width that keeps their spaces.
namespace ppocrRecognition {

// Lines and pieces read with less confidence are noise (textures, icons), as
// PaddleOCR drops them.
constexpr float dropScore = 0.5f;

// The line in `box` of `rgb` as a picture of its own, turned level when it is
// tilted; what lies outside the picture is `background`.
QImage lineImage(const QImage& rgb, const ppocrText::LineBox& box, const QColor& background);

// One line read: its pieces' text (pieces under dropScore left out) and their
// mean confidence; 0 when nothing was read.
struct BoxReading {
    QString text;
    float confidence = 0;
};

// Reads `lines` (pictures of one line each, level); counts in `reread` the
// pieces read a second time. The caller holds the model's lock.
QVector<BoxReading> read(ppocrModel::Model& m, const QVector<QImage>& lines,
                         ppocrNetwork::RunControl& control, int* reread = nullptr);

} // namespace ppocrRecognition
