#include "engines/ppocrDetection.h"

#include "engines/ppocrModel.h"
#include "engines/ppocrNetwork.h"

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
    for (int t = 0; t < tiles.size(); ++t) {
        const QRect& tile = tiles[t];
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
    if (tiles.size() == 1)
        return boxes;
    // Lines cut by a tile's edge are joined upright.
    QVector<QRect> bounds;
    for (const ppocrText::LineBox& box : boxes)
        bounds.append(box.bounds() & rgb.rect());
    QVector<ppocrText::LineBox> joined;
    for (const QRect& r : ppocrText::joinAcrossTiles(bounds, tileOf)) {
        const int same = int(bounds.indexOf(r));
        joined.append(same >= 0 ? boxes[same] : ppocrText::LineBox::of(r));
    }
    return joined;
}

} // namespace ppocrDetection
