#include "engines/ppocrReader.h"

#include "core/operation.h"
#include "engines/greyInk.h"
#include "engines/gutterSplit.h"
#include "engines/ppocrNetwork.h"
#include "engines/ppocrText.h"
#include "engines/readerPicture.h"
#include "engines/verticalText.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace ppocrReader {

namespace {

using ppocrNetwork::Network;
using ppocrNetwork::RunControl;

constexpr int recognitionHeight = 48;
// One recogniser step per this many input pixels.
constexpr int recognitionStride = 8;
// A line wider than this (in recogniser pixels) is squeezed rather than grown
// without bound: 40 line heights.
constexpr int recognitionWidthLimit = 40 * recognitionHeight;
// Lines read with less confidence are noise (textures, icons), as PaddleOCR drops them.
constexpr float dropScore = 0.5f;
// Lines go to the recogniser in batches of up to this many, of widths within
// batchSpread of each other, each padded to the widest. Padding is paid in
// full: with a spread of 1.5 batches took more processor time than one run a
// line, with 1.1 the same or less, in fewer runs.
constexpr int batchSize = 6;
constexpr double batchSpread = 1.1;

// A picture whose ink is one line no higher than this goes straight to the
// recogniser, its line grown by these parts of its height as a detected box
// would be; the detector reads it only when that reading is less sure than
// sureLine. On 20 lines cropped to the ink (10 to 29 px, four fonts and
// Chinese) margins from a quarter to a whole height read alike (0.1-0.5 %
// CER), the detector's own margins (0.5 and 0.4) too; these kept brackets
// in monospace code. The detector read the same crops at 12 % with 8 px
// of padding.
constexpr int oneLineHeight = 160;
constexpr double oneLineMarginX = 0.75;
constexpr double oneLineMarginY = 0.5;
// Texts side by side further apart than this many line heights are read
// apart, as the detector would find them.
constexpr double partGap = 2;
constexpr float sureLine = 0.8f;
// The detector misses text that touches the picture's edge: pictures are
// padded in their background by this much first. Paragraphs cropped to the
// ink read at 38 % CER unpadded, 10 % with 4 px, 0.1 % with 8 px, none wrong
// with 16 or 32 px from 11 to 30 pt; at 64 pt only 32 px kept every line.
constexpr int detectionMargin = 32;
// Boxes the recogniser cannot read are kept, for a reader of another script,
// when they are at least this high and this many heights long.
constexpr int unreadHeight = 8;
constexpr double unreadCells = 2;

// A reading less sure than this on average may be of a turned picture; turns
// are tried on pictures up to turnPixelLimit (a screen's worth), whose time
// they multiply. Upside-down lines read at 0.56-0.70.
constexpr double turnedBelow = 0.8;
constexpr double turnPixelLimit = 2.5e6;

// ImageNet statistics, per channel in the detector's blue, green, red order.
constexpr std::array<float, 3> detectionMean{0.485f, 0.456f, 0.406f};
constexpr std::array<float, 3> detectionDeviation{0.229f, 0.224f, 0.225f};

struct Model {
    std::mutex lock;
    std::unique_ptr<Network> detector;
    std::unique_ptr<Network> recogniser;
    QStringList keys;
    QString folder;
    QString failedFolder;
    QString failure;
};

// Never destroyed: a pool thread may still be loading while statics go away.
Model& model() {
    static Model* instance = new Model;
    return *instance;
}

thread_local Timing lastCall;

int readCount(const QVector<ppocrText::Line>& lines) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [](const ppocrText::Line& line) { return !line.unread; }));
}
// The tilt of the lines the last readLines() on this thread found, for read().
thread_local double lastTilt = 0;

// The lines' common tilt: the median of the tilted boxes' angles when at
// least half the boxes are tilted (short lines show none), else 0.
double commonTilt(const QVector<ppocrText::LineBox>& boxes) {
    std::vector<double> angles;
    for (const ppocrText::LineBox& box : boxes)
        if (box.angle != 0)
            angles.push_back(box.angle);
    if (angles.empty() || 2 * angles.size() < size_t(boxes.size()))
        return 0;
    std::nth_element(angles.begin(), angles.begin() + angles.size() / 2, angles.end());
    return angles[angles.size() / 2];
}

QString fallbackNote() {
    return QStringLiteral("，离线OCR 改用 Tesseract 识别");
}

// Caller holds the lock.
void loadLocked(Model& m) {
    const QString folder = modelFolder();
    if (m.detector && m.folder == folder)
        return;
    if (!m.failedFolder.isNull() && m.failedFolder == folder)
        throw Unavailable(m.failure);
    m.detector.reset();
    m.recogniser.reset();
    m.keys.clear();
    m.folder.clear();
    try {
        for (const QString& file : modelFiles) {
            if (!QFileInfo(folder + u'/' + file).isFile())
                throw Unavailable(QStringLiteral("缺少 PP-OCR 模型文件 %1（%2）%3")
                                      .arg(file, QDir::toNativeSeparators(folder), fallbackNote()));
        }
        const QString keysPath = folder + u'/' + modelFiles[2];
        QFile keysFile(keysPath);
        if (!keysFile.open(QIODevice::ReadOnly))
            throw Unavailable(
                QStringLiteral("无法读取 PP-OCR 字符表 %1%2").arg(keysPath, fallbackNote()));
        QStringList keys = QString::fromUtf8(keysFile.readAll()).split(u'\n');
        for (QString& key : keys)
            if (key.endsWith(u'\r'))
                key.chop(1);
        while (!keys.isEmpty() && keys.back().isEmpty())
            keys.removeLast();
        if (keys.size() < 2)
            throw Unavailable(
                QStringLiteral("PP-OCR 字符表 %1 是空的%2").arg(keysPath, fallbackNote()));

        std::unique_ptr<Network> networks[2];
        for (int i = 0; i < 2; ++i) {
            const QString path = folder + u'/' + modelFiles[i];
            try {
                networks[i] = std::make_unique<Network>(path);
            } catch (const Ort::Exception&) {
                throw Unavailable(QStringLiteral("PP-OCR 模型文件 %1 无法加载，可能已损坏%2")
                                      .arg(path, fallbackNote()));
            }
        }
        m.detector = std::move(networks[0]);
        m.recogniser = std::move(networks[1]);
        m.keys = keys;
        m.folder = folder;
        m.failedFolder = QString();
    } catch (const Unavailable& e) {
        m.failedFolder = folder;
        m.failure = e.message();
        throw;
    }
}

QVector<ppocrText::LineBox> detect(Model& m, const QImage& rgb, RunControl& control) {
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

// The line in `box` as a picture of its own, turned level when it is tilted,
// a column turned to lie as a row; what lies outside the picture is `background`.
QImage lineImage(const QImage& rgb, const ppocrText::LineBox& box, const QColor& background) {
    // Turned a quarter anticlockwise, as PaddleOCR turns tall crops, the
    // recogniser reads Chinese columns at 2 % CER; clockwise at 40 %.
    if (box.angle == 0 && verticalText::isColumn(box.bounds()))
        return rgb.copy(box.bounds() & rgb.rect()).transformed(QTransform().rotate(-90));
    if (box.angle == 0)
        return rgb.copy(box.bounds() & rgb.rect());
    const QSize size(std::max(1, int(std::lround(box.size.width()))),
                     std::max(1, int(std::lround(box.size.height()))));
    QImage line(size, QImage::Format_RGB888);
    line.fill(background);
    QPainter painter(&line);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(-box.angle);
    painter.translate(-box.centre);
    painter.drawImage(0, 0, rgb);
    painter.end();
    return line;
}

// The recogniser's width for a line at its natural shape.
int naturalWidth(const QSize& line) {
    return int(std::ceil(double(line.width()) * recognitionHeight / std::max(1, line.height())));
}

// Reads the lines `which` at `widths` (one each), batched by width.
void recognise(Model& m, const QVector<QImage>& lines, const QVector<int>& which,
               const QVector<int>& widths, QVector<ppocrText::Reading>& readings,
               RunControl& control) {
    QVector<int> order(which.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return widths[a] < widths[b]; });
    for (int first = 0; first < order.size();) {
        int end = first + 1;
        while (end < order.size() && end - first < batchSize &&
               widths[order[end]] <= widths[order[first]] * batchSpread)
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

// Which columns of `box` carry no ink: none of their pixels stands out from
// the box's most common grey (the background).
QVector<bool> blankColumns(const QImage& line) {
    const QImage grey = line.convertToFormat(QImage::Format_Grayscale8);
    const int background = greyInk::background(grey);
    QVector<bool> blank(grey.width(), true);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (greyInk::isInk(row[x], background))
                blank[x] = false;
    }
    return blank;
}

// A line longer than one reading allows, cut at word gaps into pieces that
// are read alone; a line that fits is its own piece.
void cutLine(const QImage& line, QVector<QImage>& pieces) {
    const int span = recognitionWidthLimit * line.height() / recognitionHeight;
    int left = 0;
    if (line.width() > span) {
        for (int cut : ppocrText::lineCuts(blankColumns(line), span)) {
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

// Whether a box the recogniser could not read is shaped like a line of text
// (several characters long, in a row or a column) rather than an icon or a speck.
bool mayBeText(const QRect& box, bool vertical) {
    const QSize along = vertical ? box.size().transposed() : box.size();
    return along.height() >= unreadHeight && along.width() >= unreadCells * along.height();
}

QVector<ppocrText::Line> readAll(Model& m, const QImage& rgb,
                                 const QVector<ppocrText::LineBox>& boxes, RunControl& control) {
    QVector<QImage> pieces;
    QVector<int> owner;
    const QColor background = readerPicture::edgeColour(rgb);
    for (int i = 0; i < boxes.size(); ++i) {
        cutLine(lineImage(rgb, boxes[i], background), pieces);
        while (owner.size() < pieces.size())
            owner.append(i);
    }
    QVector<ppocrText::Reading> readings(pieces.size());
    QVector<int> all(pieces.size());
    std::iota(all.begin(), all.end(), 0);
    QVector<int> widths;
    for (const QImage& piece : pieces)
        widths.append(
            std::clamp(naturalWidth(piece.size()), recognitionStride, recognitionWidthLimit));
    recognise(m, pieces, all, widths, readings, control);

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
    lastCall.reread = int(again.size());

    QVector<ppocrText::Line> lines;
    for (int first = 0; first < pieces.size();) {
        ppocrText::Line line;
        line.box = boxes[owner[first]].bounds() & rgb.rect();
        line.vertical = boxes[owner[first]].angle == 0 && verticalText::isColumn(line.box);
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
        if (!line.text.isEmpty() && line.confidence >= dropScore) {
            if (line.vertical)
                line.text = verticalText::columnPunctuation(line.text);
            lines.append(line);
        } else if (mayBeText(line.box, line.vertical)) {
            line.text.clear();
            line.unread = true;
            lines.append(line);
        }
        first = end;
    }
    return lines;
}

// Upright boxes cut at the gutters that run through them and trimmed to
// their ink (engines/gutterSplit.h), tilted ones as found; a line found twice
// once.
QVector<ppocrText::LineBox> splitAtGutters(const QImage& rgb,
                                           const QVector<ppocrText::LineBox>& boxes) {
    QVector<ppocrText::LineBox> out;
    for (const ppocrText::LineBox& box : boxes) {
        const QRect bounds = box.bounds() & rgb.rect();
        if (box.angle != 0 || bounds.isEmpty()) {
            out.append(box);
            continue;
        }
        for (const gutterSplit::Span& span :
             gutterSplit::spans(blankColumns(rgb.copy(bounds)), bounds.height()))
            out.append(ppocrText::LineBox::of(QRect(bounds.left() + span.left, bounds.top(),
                                                    span.right - span.left, bounds.height())));
    }
    QVector<QRect> places;
    for (const ppocrText::LineBox& box : out)
        places.append(box.bounds());
    const QVector<bool> keep = gutterSplit::kept(places);
    QVector<ppocrText::LineBox> unique;
    for (int i = 0; i < out.size(); ++i)
        if (keep[i])
            unique.append(out[i]);
    return unique;
}

// One small run of each network: the runtime prepares much on a session's
// first run, which a preload takes off the user's first recognition.
void warmUp(Model& m) {
    QImage blank(160, 32, QImage::Format_RGB888);
    blank.fill(Qt::white);
    RunControl control(nullptr);
    detect(m, blank, control);
    readAll(m, blank, {ppocrText::LineBox::of(blank.rect())}, control);
}

} // namespace

Unavailable::Unavailable(const QString& message)
    : std::runtime_error(message.toStdString()) {}

QString Unavailable::message() const {
    return QString::fromStdString(what());
}

QString modelFolder() {
    const QString fromEnvironment = qEnvironmentVariable("VELDRA_PPOCR_DIR");
    if (!fromEnvironment.isEmpty())
        return QFileInfo(fromEnvironment).absoluteFilePath();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/veldra/ppocr"));
}

void load() {
    Model& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    const bool loaded = m.detector && m.folder == modelFolder();
    loadLocked(m);
    if (!loaded) {
        const struct Release {
            ~Release() { ppocrNetwork::releaseMemory(); }
        } release;
        warmUp(m);
    }
}

bool isLoaded() {
    Model& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.detector && m.folder == modelFolder();
}

QVector<ppocrText::Line> readLines(const QImage& picture) {
    if (picture.isNull())
        throw std::invalid_argument("empty picture");
    lastCall = Timing{};
    lastTilt = 0;
    QElapsedTimer clock;
    clock.start();
    const QImage rgb = readerPicture::opaque(picture).convertToFormat(QImage::Format_RGB888);
    Model& m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    loadLocked(m);
    lastCall.load = clock.nsecsElapsed();
    RunControl control(core::currentOperation());
    const struct Release {
        ~Release() { ppocrNetwork::releaseMemory(); }
    } release;
    // The lines read from `padded`, back in the picture's own pixels.
    const auto unpadded = [&](QVector<ppocrText::Line> lines, int margin) {
        for (ppocrText::Line& line : lines)
            line.box = line.box.translated(-margin, -margin) & rgb.rect();
        return lines;
    };

    QVector<ppocrText::Line> single;
    if (const QVector<QRect> parts = readerPicture::oneLine(rgb, oneLineHeight, partGap);
        !parts.isEmpty()) {
        const int height = parts.front().height();
        const int dx = int(std::lround(height * oneLineMarginX));
        const int dy = int(std::lround(height * oneLineMarginY));
        const int margin = std::max(dx, dy);
        const QImage padded = readerPicture::padded(rgb, margin);
        QVector<ppocrText::LineBox> boxes;
        for (const QRect& part : parts)
            boxes.append(
                ppocrText::LineBox::of(part.translated(margin, margin).adjusted(-dx, -dy, dx, dy)));
        single = unpadded(readAll(m, padded, boxes, control), margin);
        lastCall.lines = int(boxes.size());
        const bool sure = std::all_of(single.cbegin(), single.cend(),
                                      [](const auto& line) { return line.confidence >= sureLine; });
        if (readCount(single) > 0 && sure) {
            lastCall.recognise = clock.nsecsElapsed() - lastCall.load;
            return single;
        }
    }

    const qint64 beforeDetection = clock.nsecsElapsed();
    const QImage padded = readerPicture::padded(rgb, detectionMargin);
    const QVector<ppocrText::LineBox> found = detect(m, padded, control);
    lastTilt = commonTilt(found);
    const QVector<ppocrText::LineBox> boxes = splitAtGutters(padded, found);
    lastCall.detect = clock.nsecsElapsed() - beforeDetection;
    QVector<ppocrText::Line> lines = unpadded(readAll(m, padded, boxes, control), detectionMargin);
    lastCall.lines += int(boxes.size());
    lastCall.recognise = clock.nsecsElapsed() - lastCall.load - lastCall.detect;
    return readCount(lines) == 0 && readCount(single) > 0 ? single : lines;
}

namespace {

// Rows in reading order (ppocrText::inReadingOrder) and columns in bands,
// right to left, the pieces of a column joined top to bottom; a band beside or
// above the rows (a title) before them.
QVector<ppocrText::Line> inOrder(const QVector<ppocrText::Line>& lines, double tilt) {
    QVector<ppocrText::Line> rows;
    QVector<ppocrText::Line> columns;
    for (const ppocrText::Line& line : lines)
        if (!line.unread && !line.text.isEmpty())
            (line.vertical ? columns : rows).append(line);
    if (columns.isEmpty())
        return ppocrText::inReadingOrder(std::move(rows), tilt);
    QVector<QRect> columnBoxes;
    for (const ppocrText::Line& column : columns)
        columnBoxes.append(column.box);
    // A character or two the detector found apart from its column.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        if (verticalText::belongsToColumn(rows[i].box, columnBoxes)) {
            columns.append(rows[i]);
            rows.remove(i);
        }
    }
    columnBoxes.clear();
    for (const ppocrText::Line& column : columns)
        columnBoxes.append(column.box);
    rows = ppocrText::inReadingOrder(std::move(rows), tilt);
    QVector<QRect> rowBoxes;
    for (const ppocrText::Line& row : rows)
        rowBoxes.append(row.box);
    const QVector<verticalText::Band> bands = verticalText::bands(columnBoxes);
    const QVector<bool> first = verticalText::readFirst(bands, rowBoxes);
    QVector<ppocrText::Line> out;
    for (const bool before : {true, false}) {
        for (int b = 0; b < bands.size(); ++b) {
            if (first[b] != before)
                continue;
            for (const QVector<int>& pieces : bands[b].columns) {
                ppocrText::Line column;
                column.vertical = true;
                double sureness = 0;
                for (const int i : pieces) {
                    column.text += columns[i].text;
                    column.box |= columns[i].box;
                    sureness += double(columns[i].confidence) * columns[i].text.size();
                }
                column.confidence = float(sureness / std::max(1, int(column.text.size())));
                column.cells = {{column.text, column.box}};
                column.block = -2 - b; // each band a block of its own
                out.append(column);
            }
        }
        if (before)
            out += rows;
    }
    // Blocks numbered again in the order they are read.
    QHash<int, int> number;
    for (ppocrText::Line& line : out) {
        if (!number.contains(line.block))
            number.insert(line.block, int(number.size()));
        line.block = number.value(line.block);
    }
    return out;
}

} // namespace

QVector<ppocrText::Line> read(const QImage& picture, const Reread& reread) {
    // Characters read surely count for a reading, unsure ones against it.
    const auto worth = [](const QVector<ppocrText::Line>& lines) {
        double sum = 0;
        for (const ppocrText::Line& line : lines)
            sum += (double(line.confidence) - dropScore) * line.text.size();
        return sum;
    };
    const auto weak = [](const QVector<ppocrText::Line>& lines) {
        double sure = 0;
        int characters = 0;
        for (const ppocrText::Line& line : lines) {
            sure += double(line.confidence) * line.text.size();
            characters += int(line.text.size());
        }
        return characters == 0 || sure < turnedBelow * characters;
    };
    QVector<ppocrText::Line> best = readLines(picture);
    double tilt = lastTilt;
    QTransform turn;
    QImage turned;
    if (weak(best) && double(picture.width()) * picture.height() <= turnPixelLimit &&
        readerPicture::hasInk(readerPicture::opaque(picture))) {
        // A picture turned on its side or upside down reads little or nothing:
        // the turns are tried and the best reading kept.
        double bestWorth = worth(best);
        for (const int degrees : {180, 90, 270}) {
            const QTransform t =
                QImage::trueMatrix(QTransform().rotate(degrees), picture.width(), picture.height());
            QImage candidate = picture.transformed(t);
            QVector<ppocrText::Line> lines = readLines(candidate);
            // A turn is taken only when it reads surely: a script the
            // recogniser does not know reads as unsure Chinese either way up.
            if (worth(lines) <= bestWorth || weak(lines))
                continue;
            bestWorth = worth(lines);
            best = lines;
            tilt = lastTilt;
            turn = t;
            turned = candidate;
        }
    }
    if (reread)
        reread(turned.isNull() ? picture : turned, best);
    best = inOrder(best, tilt);
    // The boxes turned back into the picture.
    if (!turned.isNull()) {
        const QTransform back = turn.inverted();
        for (ppocrText::Line& line : best)
            line.box = back.mapRect(line.box) & picture.rect();
    }
    return best;
}

Timing lastTiming() {
    return lastCall;
}

} // namespace ppocrReader
