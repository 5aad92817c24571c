#include "engines/ppocrRecognition.h"

#include "engines/ppocrModel.h"
#include "engines/ppocrNetwork.h"
#include "engines/ppocrText.h"
#include "engines/readerPicture.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace ppocrRecognition {

using ppocrNetwork::RunControl;

namespace {

constexpr int recognitionHeight = 48;
// One recogniser step per this many input pixels.
constexpr int recognitionStride = 8;
// A line wider than this (in recogniser pixels) is squeezed rather than grown
// without bound: 40 line heights.
constexpr int recognitionWidthLimit = 40 * recognitionHeight;
// A line longer than that is read in pieces of at most this many heights:
// the recogniser keeps fewer characters right over a very long input, and
// its time grows faster than the width. A 4K terminal, a dense page and its
// scan read at 0.2, 0.3 and 1.4 % CER so against 0.4, 0.4 and 1.7 % in
// pieces of 40 heights, in 10 to 20 % less processor time; lines that fit
// in one reading are read whole as before.
constexpr int pieceWidthLimit = 20 * recognitionHeight;
// Lines go to the recogniser in batches of up to this many, of widths within
// batchSpread of each other, each padded to the widest. Padding is paid in
// full: with a spread of 1.5 batches took more processor time than one run a
// line, with 1.1 the same or less, in fewer runs.
constexpr int batchSize = 6;
constexpr double batchSpread = 1.1;
// A batch holds at most this many columns: the recogniser's working memory
// grows with the batch's width, and the heap keeps what a run freed. Reading
// a dense page three times peaked at 1.2, 1.8 and 2.0 GB with batches six
// lines of any width, at 0.4 GB so, in 12 % less processor time.
constexpr int batchColumns = 80 * recognitionHeight;
// Lines whose Latin spacing is off are read twice, and on a large picture
// most are (a 4K terminal: 205 of 240 pieces). In a size with more pieces
// than this the first batch's spacing sets the others' width when it agrees
// (ppocrText::widthFactor), which took a 4K terminal from 32 to 18
// processor seconds at the same errors. Small pictures keep reading each
// line at its own width first: there the time is small and the lines differ
// more (code, dialogs).
constexpr int predictedFrom = 2 * batchSize;

} // namespace

QImage lineImage(const QImage& rgb, const ppocrText::LineBox& box, const QColor& background) {
    if (box.angle == 0)
        return rgb.copy(box.bounds() & rgb.rect());
    // Small text is turned at the recogniser's scale, so that it is
    // resampled once rather than blurred by the turn and again by the
    // scaling.
    const double k = std::clamp(recognitionHeight / box.size.height(), 1.0, 4.0);
    const QSize size(std::max(1, int(std::lround(box.size.width() * k))),
                     std::max(1, int(std::lround(box.size.height() * k))));
    QImage line(size, QImage::Format_RGB888);
    line.fill(background);
    QPainter painter(&line);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.scale(k, k);
    painter.rotate(-box.angle);
    painter.translate(-box.centre);
    painter.drawImage(0, 0, rgb);
    painter.end();
    return line;
}

namespace {

// The recogniser's width for a line at its natural shape.
int naturalWidth(const QSize& line) {
    return int(std::ceil(double(line.width()) * recognitionHeight / std::max(1, line.height())));
}

// Reads the lines `which` at `widths` (one each), batched by width.
void recognise(ppocrModel::Model& m, const QVector<QImage>& lines, const QVector<int>& which,
               const QVector<int>& widths, QVector<ppocrText::Reading>& readings,
               RunControl& control) {
    QVector<int> order(which.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return widths[a] < widths[b]; });
    for (int first = 0; first < order.size();) {
        int end = first + 1;
        while (end < order.size() && end - first < batchSize &&
               widths[order[end]] <= widths[order[first]] * batchSpread &&
               (end - first + 1) * widths[order[end]] <= batchColumns)
            ++end;
        const int batch = end - first;
        const int width = widths[order[end - 1]];
        const size_t image = size_t(3) * size_t(width) * recognitionHeight;
        std::vector<float> planes(image * size_t(batch));
        for (int k = 0; k < batch; ++k) {
            const int i = order[first + k];
            // Smooth scaling may answer in another format; the planes want three bytes a pixel.
            const QImage line = lines[which[i]]
                                    .scaled(widths[i], recognitionHeight, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB888);
            // Padding in the line's own background (its grown box's corner) reads as blanks.
            float* at = planes.data() + image * size_t(k);
            const QColor pad = line.pixelColor(0, 0);
            const size_t plane = size_t(width) * recognitionHeight;
            std::fill(at, at + plane, float(pad.blueF()));
            std::fill(at + plane, at + 2 * plane, float(pad.greenF()));
            std::fill(at + 2 * plane, at + 3 * plane, float(pad.redF()));
            // [0, 1] rather than PaddleOCR's [-1, 1]: the same character errors
            // on screen text, and fewer English words glued together.
            constexpr std::array<float, 3> zero{0.f, 0.f, 0.f};
            constexpr std::array<float, 3> one{1.f, 1.f, 1.f};
            ppocrNetwork::toPlanes(line, zero, one, at, width);
        }
        Ort::Value out = m.recogniser->run(control, planes, batch, recognitionHeight, width);
        const std::vector<int64_t> shape = out.GetTensorTypeAndShapeInfo().GetShape();
        if (shape.size() != 3 || shape[0] != batch)
            throw std::runtime_error("unexpected recogniser output");
        const size_t perLine = size_t(shape[1]) * size_t(shape[2]);
        for (int k = 0; k < batch; ++k)
            readings[which[order[first + k]]] =
                ppocrText::ctcRead(out.GetTensorData<float>() + perLine * size_t(k), int(shape[1]),
                                   int(shape[2]), m.keys);
        first = end;
    }
}

// A line longer than one reading allows, cut at word gaps into pieces that
// are read alone; a line that fits is its own piece.
void cutLine(const QImage& line, QVector<QImage>& pieces) {
    const int span = recognitionWidthLimit * line.height() / recognitionHeight;
    int left = 0;
    if (line.width() > span) {
        const int piece = pieceWidthLimit * line.height() / recognitionHeight;
        for (int cut : ppocrText::lineCuts(readerPicture::blankColumns(line), piece)) {
            pieces.append(line.copy(left, 0, cut - left, line.height()));
            left = cut;
        }
    }
    pieces.append(line.copy(left, 0, line.width() - left, line.height()));
}

// Pieces of one line rejoin with a space, as they were cut at gaps, except
// next to Chinese.
void appendPiece(QString& line, const QString& piece) {
    const auto wide = [](QChar c) { return c.unicode() >= 0x2E80; };
    if (!line.isEmpty() && !piece.isEmpty() && !wide(line.back()) && !wide(piece.front()))
        line += u' ';
    line += piece;
}

} // namespace

QVector<BoxReading> read(ppocrModel::Model& m, const QVector<QImage>& lines, RunControl& control,
                         int* reread) {
    QVector<QImage> pieces;
    QVector<int> owner;
    for (int i = 0; i < lines.size(); ++i) {
        cutLine(lines[i], pieces);
        while (owner.size() < pieces.size())
            owner.append(i);
    }
    QVector<ppocrText::Reading> readings(pieces.size());
    QVector<int> widths;
    QVector<int> heights;
    for (const QImage& piece : pieces) {
        widths.append(
            std::clamp(naturalWidth(piece.size()), recognitionStride, recognitionWidthLimit));
        heights.append(piece.height());
    }
    // Of each size with many pieces, the widest few (the most letters to
    // measure) are read first, the rest at the width they asked for.
    QVector<int> first;
    QVector<QVector<int>> probes;
    QVector<QVector<int>> later;
    for (QVector<int> group : ppocrText::sizeGroups(heights)) {
        std::stable_sort(group.begin(), group.end(),
                         [&](int a, int b) { return widths[a] > widths[b]; });
        const int probeCount = group.size() > predictedFrom ? batchSize : int(group.size());
        probes.append(group.mid(0, probeCount));
        later.append(group.mid(probeCount));
        first += probes.back();
    }
    const auto widthsOf = [&](const QVector<int>& which) {
        QVector<int> out;
        for (const int i : which)
            out.append(widths[i]);
        return out;
    };
    recognise(m, pieces, first, widthsOf(first), readings, control);
    QVector<int> rest;
    for (int g = 0; g < later.size(); ++g) {
        QVector<double> spacings;
        for (const int i : probes[g])
            spacings.append(readings[i].latinSpacing);
        const double factor = ppocrText::widthFactor(spacings);
        for (const int i : later[g])
            widths[i] = std::clamp(int(std::lround(widths[i] * factor)), recognitionStride,
                                   recognitionWidthLimit);
        rest += later[g];
    }
    recognise(m, pieces, rest, widthsOf(rest), readings, control);

    // Latin text read too wide (large and monospaced fonts) loses its word
    // spaces, too narrow its letters: such lines are read again at the width
    // that gives them the spacing the recogniser keeps spaces at.
    QVector<int> again;
    QVector<int> againWidths;
    for (int i = 0; i < pieces.size(); ++i) {
        const int wanted = std::clamp(ppocrText::rereadWidth(widths[i], readings[i].latinSpacing),
                                      0, recognitionWidthLimit);
        if (wanted >= recognitionStride && std::abs(wanted - widths[i]) > widths[i] / 10) {
            again.append(i);
            againWidths.append(wanted);
        }
    }
    recognise(m, pieces, again, againWidths, readings, control);
    if (reread)
        *reread += int(again.size());

    QVector<BoxReading> out(lines.size());
    for (int first = 0; first < pieces.size();) {
        BoxReading& line = out[owner[first]];
        int read = 0;
        int end = first;
        for (; end < pieces.size() && owner[end] == owner[first]; ++end) {
            if (readings[end].text.isEmpty())
                continue;
            if (readings[end].confidence >= dropScore)
                appendPiece(line.text, readings[end].text);
            line.confidence += readings[end].confidence;
            ++read;
        }
        if (read > 0)
            line.confidence /= float(read);
        first = end;
    }
    return out;
}

} // namespace ppocrRecognition
