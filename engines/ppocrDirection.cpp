/*
 * Scores how surely each line picture is upside down, by running the classifier on inputs of one
 * fixed shape. Lines are cut into pieces, the pieces of all lines share batches, and an index kept
 * beside them leads each score back to its line, where the scores are averaged. The result has one
 * entry per line, in the order the lines were given.
 */
#include "engines/ppocrDirection.h"

#include "engines/ppocrModel.h"
#include "engines/ppocrNetwork.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace ppocrDirection {

namespace {

// The classifier's input: 48 px high, up to 192 wide, values in [-1, 1].
constexpr int inputHeight = 48;
constexpr int inputWidth = 192;
constexpr int batchSize = 16;
// Serves as both mean and deviation: (v / 255 - 0.5) / 0.5 takes black to -1 and white to 1.
constexpr std::array<float, 3> half{0.5f, 0.5f, 0.5f};

} // namespace

QVector<float> upsideDown(ppocrModel::Model& m, const QVector<QImage>& lines,
                          ppocrNetwork::RunControl& control) {
    // A long line squeezed into the input loses its letters' shapes: it is
    // judged in pieces of the input's shape, their sureness averaged.
    QVector<QImage> pieces;
    QVector<int> owner;
    for (int i = 0; i < lines.size(); ++i) {
        const QImage& line = lines[i];
        const double width = double(line.width()) * inputHeight / std::max(1, line.height());
        // Rounded to the nearest count: a line of 1000 x 40 is 1200 wide at the input's height,
        // 6.25 inputs, so it is cut in 6.
        const int count = std::max(1, int(std::lround(width / inputWidth)));
        for (int k = 0; k < count; ++k) {
            // Both edges come from the same formula, so neighbouring pieces meet without gap or
            // overlap and the last one ends at the line's end.
            const int left = line.width() * k / count;
            const int right = line.width() * (k + 1) / count;
            pieces.append(line.copy(left, 0, std::max(1, right - left), line.height()));
            owner.append(i);
        }
    }
    QVector<float> out(lines.size(), 0.f);
    QVector<int> counts(lines.size(), 0);
    const size_t image = size_t(3) * inputWidth * inputHeight;
    for (int first = 0; first < pieces.size(); first += batchSize) {
        const int batch = std::min(batchSize, int(pieces.size()) - first);
        // Beyond a short piece's own width the input stays 0: mid grey.
        std::vector<float> planes(image * size_t(batch), 0.f);
        for (int k = 0; k < batch; ++k) {
            const QImage& piece = pieces[first + k];
            // Where the count was rounded down, pieces come out a little too wide and are
            // squeezed: 166 x 40 would be 200 wide and becomes 192.
            const int width = std::clamp(
                int(std::ceil(double(piece.width()) * inputHeight / std::max(1, piece.height()))),
                1, inputWidth);
            const QImage scaled =
                piece.scaled(width, inputHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB888);
            ppocrNetwork::toPlanes(scaled, half, half, planes.data() + image * size_t(k),
                                   inputWidth);
        }
        Ort::Value result = m.classifier->run(control, planes, batch, inputHeight, inputWidth);
        const std::vector<int64_t> shape = result.GetTensorTypeAndShapeInfo().GetShape();
        if (shape.size() != 2 || shape[0] != batch || shape[1] != 2)
            throw std::runtime_error("unexpected classifier output");
        const float* scores = result.GetTensorData<float>();
        for (int k = 0; k < batch; ++k) {
            // The second of a piece's two scores is the one for upside down; the shape check above
            // keeps this index in range.
            out[owner[first + k]] += scores[2 * k + 1];
            ++counts[owner[first + k]];
        }
    }
    for (int i = 0; i < out.size(); ++i)
        out[i] /= float(std::max(1, counts[i]));
    return out;
}

} // namespace ppocrDirection
