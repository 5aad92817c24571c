#include "engines/ppocrReader.h"

#include "core/operation.h"
#include "engines/gutterSplit.h"
#include "engines/ppocrDetection.h"
#include "engines/ppocrDirection.h"
#include "engines/ppocrModel.h"
#include "engines/ppocrNetwork.h"
#include "engines/ppocrPageTurn.h"
#include "engines/ppocrRecognition.h"
#include "engines/ppocrText.h"
#include "engines/readerPicture.h"
#include "engines/verticalText.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <vector>

namespace ppocrReader {

namespace {

using ppocrModel::Model;
using ppocrNetwork::RunControl;
using ppocrRecognition::BoxReading;
using ppocrRecognition::dropScore;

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
// A single line tilted less than this many degrees is read as it stands.
constexpr double levelBelow = 0.5;
// Texts side by side further apart than this many line heights are read
// apart, as the detector would find them.
constexpr double partGap = 2;
// Lines read less surely than this go to the direction classifier, and a
// single line to the detector. Upside-down lines read at 0.56-0.70.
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

// A reading less sure than this on average may be of a picture on its side,
// whose lines the detector finds standing; such a picture is read once more
// turned. The time limit grows with the picture's pixels, and one reading
// more stays well within it (a dense page on its side, 2.2 Mpx: 17 s of its
// 31 s on a busy machine), up to the pixels the detector reads unscaled.
constexpr double turnedBelow = 0.8;
constexpr double turnPixelLimit = ppocrText::detectionPixelBudget;
// A box this much higher than wide is a line standing on its end.
constexpr double standing = 1.5;

thread_local Timing lastCall;

// One reading of a picture, its lines not yet in order.
struct Pass {
    QVector<ppocrText::Line> lines;
    QVector<QImage> standingLines;  // the boxes standing on their ends, as found
    double standingArea = 0;        // their share of all boxes' area
    double tilt = 0;                // the lines' common tilt
    int turnedCharacters = 0;       // of the lines' characters, those read upside down
    int columnCharacters = 0;       // of them, those of columns
    int turnedColumnCharacters = 0; // of those, the ones read upside down
    int pageTurn = 0;               // a page on its side, left unread: the turn that lays its lines
};

// Whether a box the recogniser could not read is shaped like a line of text
// (several characters long, in a row or a column) rather than an icon or a speck.
bool mayBeText(const QRect& box, bool vertical) {
    const QSize along = vertical ? box.size().transposed() : box.size();
    return along.height() >= unreadHeight && along.width() >= unreadCells * along.height();
}

QImage turned(const QImage& picture, int degrees) {
    return picture.transformed(
        QImage::trueMatrix(QTransform().rotate(degrees), picture.width(), picture.height()));
}

// Reads the boxes of `rgb`, then the lines read unsurely once more upside
// down where the direction classifier takes them to be; the surer reading
// of each stays.
void readBoxes(Model& m, const QImage& rgb, const QVector<ppocrText::LineBox>& boxes,
               RunControl& control, Pass& pass) {
    const QColor background = readerPicture::edgeColour(rgb);
    QVector<QImage> found;
    QVector<QImage> images;
    QVector<bool> column;
    for (const ppocrText::LineBox& box : boxes) {
        found.append(ppocrRecognition::lineImage(rgb, box, background));
        // A column is read turned a quarter anticlockwise to lie as a row,
        // as PaddleOCR turns tall crops: Chinese columns read at 2 % CER so,
        // at 40 % turned clockwise.
        column.append(box.angle == 0 && verticalText::isColumn(box.bounds()));
        images.append(column.back() ? turned(found.back(), 270) : found.back());
    }
    QVector<BoxReading> readings = ppocrRecognition::read(m, images, control, &lastCall.reread);

    QVector<bool> upsideDown(readings.size(), false);
    // Reads the lines `which` upside down and keeps the surer reading of each.
    const auto flipWhereBetter = [&](const QVector<int>& which) {
        QVector<QImage> flipped;
        for (const int i : which)
            flipped.append(turned(images[i], 180));
        const QVector<BoxReading> again =
            ppocrRecognition::read(m, flipped, control, &lastCall.reread);
        for (int k = 0; k < which.size(); ++k)
            if (again[k].confidence > readings[which[k]].confidence) {
                readings[which[k]] = again[k];
                upsideDown[which[k]] = true;
            }
    };
    QVector<int> unsure;
    QVector<QImage> unsureImages;
    for (int i = 0; i < readings.size(); ++i)
        if (readings[i].confidence < sureLine) {
            unsure.append(i);
            unsureImages.append(images[i]);
        }
    if (!unsure.isEmpty()) {
        const QVector<float> p = ppocrDirection::upsideDown(m, unsureImages, control);
        lastCall.classified += int(unsure.size());
        // Where most of them are upside down the picture is, and the
        // classifier's doubt about the others counts for less.
        const auto sure = std::count_if(
            p.cbegin(), p.cend(), [](float v) { return v >= ppocrDirection::upsideDownFrom; });
        const float from = 2 * sure > p.size() ? 0.5f : ppocrDirection::upsideDownFrom;
        QVector<int> flip;
        for (int k = 0; k < unsure.size(); ++k)
            if (p[k] >= from)
                flip.append(unsure[k]);
        flipWhereBetter(flip);
    }
    // In a picture read mostly upside down, every other line is tried upside
    // down too: one of Latin text can read as sure garbage, or as a letter.
    int characters = 0;
    int flippedCharacters = 0;
    QVector<int> rest;
    for (int i = 0; i < readings.size(); ++i) {
        characters += int(readings[i].text.size());
        if (upsideDown[i])
            flippedCharacters += int(readings[i].text.size());
        else
            rest.append(i);
    }
    if (2 * flippedCharacters > characters)
        flipWhereBetter(rest);

    double area = 0;
    double standingArea = 0;
    for (int i = 0; i < boxes.size(); ++i) {
        const QRect bounds = boxes[i].bounds() & rgb.rect();
        area += double(bounds.width()) * bounds.height();
        if (bounds.height() > standing * bounds.width()) {
            standingArea += double(bounds.width()) * bounds.height();
            pass.standingLines.append(found[i]);
        }
        const BoxReading& r = readings[i];
        ppocrText::Line line{bounds, r.text, r.confidence};
        line.vertical = column[i];
        if (r.text.isEmpty() || r.confidence < dropScore) {
            if (mayBeText(bounds, line.vertical)) {
                line.text.clear();
                line.unread = true;
                pass.lines.append(line);
            }
            continue;
        }
        if (line.vertical && !upsideDown[i])
            line.text = verticalText::columnPunctuation(line.text);
        pass.lines.append(line);
        // Only a sure reading says the line was upside down: a script the
        // recogniser does not know reads as unsure garbage either way up.
        if (upsideDown[i] && r.confidence >= sureLine)
            pass.turnedCharacters += int(r.text.size());
        if (line.vertical) {
            pass.columnCharacters += int(r.text.size());
            pass.turnedColumnCharacters +=
                upsideDown[i] && r.confidence >= sureLine ? int(r.text.size()) : 0;
        }
    }
    pass.standingArea = area > 0 ? standingArea / area : 0;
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
             gutterSplit::spans(readerPicture::blankColumns(rgb.copy(bounds)), bounds.height()))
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

int readCount(const QVector<ppocrText::Line>& lines) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [](const ppocrText::Line& line) { return !line.unread; }));
}

bool allSure(const QVector<ppocrText::Line>& lines) {
    return std::all_of(lines.cbegin(), lines.cend(),
                       [](const auto& line) { return line.confidence >= sureLine; });
}

// Reads `picture`; with `judgeTurn`, a page whose lines stand because it
// is on its side is left unread once detected, its pageTurn set.
Pass readPass(const QImage& picture, const UprightTurn* judgeTurn = nullptr) {
    lastCall = Timing{};
    QElapsedTimer clock;
    clock.start();
    const QImage rgb = readerPicture::opaque(picture).convertToFormat(QImage::Format_RGB888);
    Model& m = ppocrModel::model();
    const std::shared_lock<std::shared_mutex> guard = ppocrModel::readyToRead(m);
    lastCall.load = clock.nsecsElapsed();
    RunControl control(core::currentOperation());
    const struct Release {
        ~Release() { ppocrNetwork::releaseMemory(ppocrModel::giveBack); }
    } release;
    // The lines read from `padded`, back in the picture's own pixels.
    const auto unpadded = [&](Pass pass, int margin) {
        for (ppocrText::Line& line : pass.lines)
            line.box = line.box.translated(-margin, -margin) & rgb.rect();
        return pass;
    };

    Pass single;
    if (const QVector<QRect> parts = readerPicture::oneLine(rgb, oneLineHeight, partGap);
        !parts.isEmpty()) {
        // A tilted line is read turned level, as a detected box would be.
        QVector<readerPicture::Tilt> tilts;
        for (const QRect& part : parts)
            tilts.append(readerPicture::inkTilt(rgb, part));
        const double height = tilts.front().across;
        const int dx = int(std::lround(height * oneLineMarginX));
        const int dy = int(std::lround(height * oneLineMarginY));
        const int margin = std::max(dx, dy);
        const QImage padded = readerPicture::padded(rgb, margin);
        QVector<ppocrText::LineBox> boxes;
        for (int i = 0; i < parts.size(); ++i) {
            const QRect part = parts[i].translated(margin, margin);
            const readerPicture::Tilt& tilt = tilts[i];
            if (std::abs(tilt.angle) < levelBelow) {
                boxes.append(ppocrText::LineBox::of(part.adjusted(-dx, -dy, dx, dy)));
                continue;
            }
            ppocrText::LineBox box;
            box.centre = QRectF(part).center();
            box.angle = tilt.angle;
            box.size = QSizeF(part.width() / std::cos(tilt.angle * M_PI / 180) + 2 * dx,
                              tilt.across + 2 * dy);
            boxes.append(box);
        }
        readBoxes(m, padded, boxes, control, single);
        single = unpadded(single, margin);
        lastCall.lines = int(boxes.size());
        if (readCount(single.lines) > 0 && allSure(single.lines)) {
            lastCall.recognise = clock.nsecsElapsed() - lastCall.load;
            return single;
        }
    }

    const qint64 beforeDetection = clock.nsecsElapsed();
    const QImage padded = readerPicture::padded(rgb, detectionMargin);
    QVector<ppocrText::LineBox> found;
    {
        const std::lock_guard<std::mutex> turn(ppocrModel::detectionTurn());
        found = ppocrDetection::detect(m, padded, control);
    }
    Pass pass;
    if (judgeTurn) {
        const ppocrPageTurn::Judged judged =
            ppocrPageTurn::turnOf(m, padded, found, control, *judgeTurn);
        lastCall.classified += judged.classified;
        pass.pageTurn = judged.turn;
        if (pass.pageTurn != 0) {
            lastCall.detect = clock.nsecsElapsed() - beforeDetection;
            return pass;
        }
    }
    pass.tilt = ppocrText::commonTilt(found);
    const QVector<ppocrText::LineBox> boxes = splitAtGutters(padded, found);
    lastCall.detect = clock.nsecsElapsed() - beforeDetection;
    readBoxes(m, padded, boxes, control, pass);
    pass = unpadded(pass, detectionMargin);
    lastCall.lines += int(boxes.size());
    lastCall.recognise = clock.nsecsElapsed() - lastCall.load - lastCall.detect;
    return readCount(pass.lines) == 0 && readCount(single.lines) > 0 ? single : pass;
}

// The lines' boxes and their cells' through `back`, within `picture`.
void turnBack(QVector<ppocrText::Line>& lines, const QTransform& back, const QRect& picture) {
    for (ppocrText::Line& line : lines) {
        line.box = back.mapRect(line.box) & picture;
        for (TextCell& cell : line.cells)
            cell.box = back.mapRect(cell.box) & picture;
    }
}

// Rows in reading order (ppocrText::inReadingOrder) and columns in bands,
// right to left, the pieces of a column joined top to bottom; a band beside
// or above the rows (a title) before them.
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

// The pass's lines in reading order, judged in the picture turned by
// `degrees` (the way it reads), their boxes in the picture's own pixels.
QVector<ppocrText::Line> ordered(Pass pass, const QSize& picture, int degrees) {
    // Columns mostly read upside down are the lines of a picture turned a
    // quarter anticlockwise: they are ordered as rows of it turned upright.
    if (degrees == 0 && 2 * pass.turnedColumnCharacters > pass.columnCharacters) {
        for (ppocrText::Line& line : pass.lines)
            line.vertical = false;
        pass.columnCharacters = 0;
        pass.turnedColumnCharacters = 0;
        return ordered(std::move(pass), picture, 90);
    }
    if (degrees == 0)
        return inOrder(pass.lines, pass.tilt);
    const QTransform turn =
        QImage::trueMatrix(QTransform().rotate(degrees), picture.width(), picture.height());
    for (ppocrText::Line& line : pass.lines)
        line.box = turn.mapRect(line.box);
    QVector<ppocrText::Line> lines = inOrder(pass.lines, pass.tilt);
    turnBack(lines, turn.inverted(), QRect(QPoint(0, 0), picture));
    return lines;
}

int characters(const QVector<ppocrText::Line>& lines) {
    int n = 0;
    for (const ppocrText::Line& line : lines)
        n += int(line.text.size());
    return n;
}

// Characters read surely count for a reading, unsure ones against it.
double worth(const QVector<ppocrText::Line>& lines) {
    double sum = 0;
    for (const ppocrText::Line& line : lines)
        sum += (double(line.confidence) - dropScore) * line.text.size();
    return sum;
}

bool weak(const QVector<ppocrText::Line>& lines) {
    double sure = 0;
    for (const ppocrText::Line& line : lines)
        sure += double(line.confidence) * line.text.size();
    const int n = characters(lines);
    return n == 0 || sure < turnedBelow * n;
}

// One small run of each network: the runtime prepares much on a session's
// first run, which a preload takes off the user's first recognition.
void warmUp(Model& m) {
    QImage blank(160, 32, QImage::Format_RGB888);
    blank.fill(Qt::white);
    RunControl control(nullptr);
    ppocrDetection::detect(m, blank, control);
    ppocrRecognition::read(m, {blank}, control);
    ppocrDirection::upsideDown(m, {blank}, control);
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
    Model& m = ppocrModel::model();
    {
        // Every read asks first: a loaded reader must not wait for the others.
        const std::shared_lock<std::shared_mutex> shared(m.lock);
        if (ppocrModel::isLoadedLocked(m))
            return;
    }
    std::lock_guard<std::shared_mutex> guard(m.lock);
    const bool loaded = ppocrModel::isLoadedLocked(m);
    ppocrModel::loadLocked(m);
    if (!loaded) {
        const struct Release {
            ~Release() { ppocrNetwork::releaseMemory(ppocrModel::giveBack); }
        } release;
        warmUp(m);
    }
}

bool isLoaded() {
    Model& m = ppocrModel::model();
    const std::shared_lock<std::shared_mutex> guard(m.lock);
    return ppocrModel::isLoadedLocked(m);
}

QVector<ppocrText::Line> readLines(const QImage& picture) {
    if (picture.isNull())
        throw std::invalid_argument("empty picture");
    QVector<ppocrText::Line> lines = readPass(picture).lines;
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const ppocrText::Line& line) { return line.unread; }),
                lines.end());
    return lines;
}

QVector<ppocrText::Line> read(const QImage& picture, const Reread& reread,
                              const UprightTurn& upright) {
    if (picture.isNull())
        throw std::invalid_argument("empty picture");
    Pass first = readPass(picture, &upright);
    // Lines the reader of another script completes, in the picture as they
    // were read (an upside-down picture is left as PP-OCR read it).
    const auto completed = [&reread](Pass& pass, const QImage& frame, int degrees) {
        if (reread && degrees == 0)
            reread(frame, pass.lines);
    };
    // The picture read once more turned by `degrees`: the pass, the picture
    // as read and the turn, the time of both readings in lastCall.
    const auto readTurned = [&](int degrees, int classified) {
        const Timing firstTiming = lastCall;
        const QTransform turn =
            QImage::trueMatrix(QTransform().rotate(degrees), picture.width(), picture.height());
        const QImage frame = picture.transformed(turn);
        Pass second = readPass(frame);
        Timing timing = lastCall;
        timing.load += firstTiming.load;
        timing.detect += firstTiming.detect;
        timing.recognise += firstTiming.recognise;
        timing.lines += firstTiming.lines;
        timing.reread += firstTiming.reread;
        timing.classified += firstTiming.classified + classified;
        timing.turns = 1;
        lastCall = timing;
        return std::make_tuple(std::move(second), frame, turn);
    };
    const auto inPicture = [&](Pass second, const QImage& frame, const QTransform& turn) {
        const int again = 2 * second.turnedCharacters > characters(second.lines) ? 180 : 0;
        completed(second, frame, again);
        QVector<ppocrText::Line> lines = ordered(std::move(second), frame.size(), again);
        turnBack(lines, turn.inverted(), picture.rect());
        return lines;
    };
    if (first.pageTurn != 0) {
        auto [second, frame, turn] = readTurned(first.pageTurn, 0);
        return inPicture(std::move(second), frame, turn);
    }

    // Most of it read upside down, line by line: the picture is, and its
    // lines run from the bottom up.
    const int upsideDown = 2 * first.turnedCharacters > characters(first.lines) ? 180 : 0;
    if (!weak(first.lines) || first.standingArea < ppocrPageTurn::standingShare ||
        double(picture.width()) * picture.height() > turnPixelLimit) {
        completed(first, picture, upsideDown);
        return ordered(std::move(first), picture.size(), upsideDown);
    }

    // Columns that read unsurely may be the lines of a page on its side all
    // the same. Turned a quarter clockwise they read either way up, which
    // the classifier tells; the picture is read once more turned that way.
    int degrees = 90;
    {
        Model& m = ppocrModel::model();
        const std::shared_lock<std::shared_mutex> guard = ppocrModel::readyToRead(m);
        RunControl control(core::currentOperation());
        if (2 * ppocrPageTurn::upsideDownWhenLying(m, first.standingLines, control) > 1)
            degrees = 270;
    }
    auto [second, frame, turn] = readTurned(degrees, int(first.standingLines.size()));
    if (worth(second.lines) <= worth(first.lines)) {
        completed(first, picture, upsideDown);
        return ordered(std::move(first), picture.size(), upsideDown);
    }
    return inPicture(std::move(second), frame, turn);
}

Timing lastTiming() {
    return lastCall;
}

} // namespace ppocrReader
