#pragma once

#include "engines/ppocrText.h"

#include <QVector>

class QImage;
namespace ppocrModel {
struct Model;
}
namespace ppocrNetwork {
class RunControl;
}

// The DB text detector over a whole picture.
namespace ppocrDetection {

// The text lines' boxes in `rgb` (three bytes a pixel), in its own pixels:
// read at ppocrText::detectionScale() in tiles, lines cut by a tile's edge
// joined. The caller holds the model's lock.
QVector<ppocrText::LineBox> detect(ppocrModel::Model& m, const QImage& rgb,
                                   ppocrNetwork::RunControl& control);

} // namespace ppocrDetection
