#include "engines/ppocrDetection.h"

#include "engines/ppocrModel.h"
#include "engines/ppocrNetwork.h"
#include "engines/readerPicture.h"

#include <QImage>

#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace ppocrDetection {

namespace {

// ImageNet statistics, per channel in the detector's blue, green, red order.
constexpr std::array<float, 3> detectionMean{0.485f, 0.456f, 0.406f};
constexpr std::array<float, 3> detectionDeviation{0.229f, 0.224f, 0.225f};
// The detector sees this much around the sharp edges it reads, and a tile
// whose sharp part covers this share of it whole.
constexpr int contextMargin = 48;
constexpr double wholeTileFrom = 0.7;

} // namespace

QVector<ppocrText::LineBox> detect(ppocrModel::Model& m, const QImage& rgb,
                                   ppocrNetwork::RunControl& control) {
    const double scale = ppocrText::detectionScale(rgb.size());
    const QImage scaled = scale == 1.0 ? rgb
                                       : rgb.scaled((QSizeF(rgb.size()) * scale).toSize(),
                                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                             .convertToFormat(QImage::Format_RGB888);
    QVector<ppocrText::LineBox> boxes;
    QVector<int> tileOf;
    const QVector<QRect> tiles = ppocrText::detectionTiles(scaled.size());
    const QImage grey =
        tiles.size() > 1 ? scaled.convertToFormat(QImage::Format_Grayscale8) : QImage();
    for (int t = 0; t < tiles.size(); ++t) {
        // Only the part of a large picture's tile that has sharp edges can
        // hold text: a screenshot's empty desktop and window backgrounds are
        // not read. A tile mostly full of text is read whole, as it stands.
        QRect tile = tiles[t];
        if (tiles.size() > 1) {
            const QRect sharp = readerPicture::sharpBounds(grey, tile, contextMargin);
            if (sharp.isEmpty())
                continue;
            if (double(sharp.width()) * sharp.height() <
                wholeTileFrom * tile.width() * tile.height())
                tile = sharp;
        }
        const QSize size = ppocrText::detectionSize(tile.size());
        QImage piece = scaled.copy(tile);
        if (piece.size() != size)
            piece = piece.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_RGB888);
        std::vector<float> planes(size_t(3) * size_t(size.width()) * size_t(size.height()));
        ppocrNetwork::toPlanes(piece, detectionMean, detectionDeviation, planes.data(),
                               size.width());
        Ort::Value out = m.detector->run(control, planes, 1, size.height(), size.width());
        const std::vector<int64_t> shape = out.GetTensorTypeAndShapeInfo().GetShape();
        if (shape.size() != 4 || shape[2] != size.height() || shape[3] != size.width())
            throw std::runtime_error("unexpected detector output");
        // Back to the picture's own pixels.
        const double sx = double(tile.width()) / size.width() / scale;
        const double sy = double(tile.height()) / size.height() / scale;
        const double ox = tile.x() / scale;
        const double oy = tile.y() / scale;
        for (const ppocrText::LineBox& found :
             ppocrText::lineBoxes({out.GetTensorData<float>(), size.width(), size.height()})) {
            const QRect b = found.bounds();
            const QRect r(
                QPoint(int(std::floor(ox + b.left() * sx)), int(std::floor(oy + b.top() * sy))),
                QPoint(int(std::ceil(ox + (b.right() + 1) * sx)) - 1,
                       int(std::ceil(oy + (b.bottom() + 1) * sy)) - 1));
            if ((r & rgb.rect()).isEmpty())
                continue;
            ppocrText::LineBox box = ppocrText::LineBox::of(r & rgb.rect());
            if (found.angle != 0) {
                box.centre = QPointF(ox + found.centre.x() * sx, oy + found.centre.y() * sy);
                box.size = QSizeF(found.size.width() * sx, found.size.height() * sy);
                box.angle = found.angle;
            }
            boxes.append(box);
            tileOf.append(t);
        }
    }
    if (tiles.size() <= 1)
        return boxes;
    // Lines cut by a tile's edge are joined, judged with the lines turned
    // level: the pieces of a long tilted line share no upright row.
    const double tilt = ppocrText::commonTilt(boxes);
    QVector<QRect> places;
    for (const ppocrText::LineBox& box : boxes)
        places.append(ppocrText::levelPlace(box, tilt));
    QVector<ppocrText::LineBox> joined;
    for (const QVector<int>& group : ppocrText::acrossTiles(places, tileOf)) {
        QVector<ppocrText::LineBox> pieces;
        for (const int i : group)
            pieces.append(boxes[i]);
        joined.append(pieces.size() == 1 ? pieces.front() : ppocrText::enclosing(pieces));
    }
    return joined;
}

} // namespace ppocrDetection
