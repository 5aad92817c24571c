#pragma once

#include <QVector>

class QImage;
namespace ppocrModel {
struct Model;
}
namespace ppocrNetwork {
class RunControl;
}

// The text-direction classifier that ships with the PP-OCR models: whether a
// line picture is the right way up or upside down.
namespace ppocrDirection {

// From this sureness on a line counts as upside down, as PaddleOCR's own
// pipeline takes it.
constexpr float upsideDownFrom = 0.9f;

// For each of `lines` (pictures of one line, level), how sure the classifier
// is that it is upside down, 0 to 1. The caller holds the model's lock.
QVector<float> upsideDown(ppocrModel::Model& m, const QVector<QImage>& lines,
                          ppocrNetwork::RunControl& control);

} // namespace ppocrDirection
