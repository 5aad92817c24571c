#include "engines/ppocrReader.h"

#include "core/operation.h"
#include "engines/gutterSplit.h"
#include "engines/ppocrBoxReading.h"
#include "engines/ppocrDetection.h"
#include "engines/ppocrDirection.h"
#include "engines/ppocrLineOrder.h"
#include "engines/ppocrModel.h"
#include "engines/ppocrNetwork.h"
#include "engines/ppocrPageTurn.h"
#include "engines/ppocrRecognition.h"
#include "engines/ppocrText.h"
#include "engines/readerPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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

using ppocrBoxReading::Pass;
using ppocrBoxReading::sureLine;
using ppocrLineOrder::ordered;
using ppocrLineOrder::turnBack;
using ppocrModel::Model;
using ppocrNetwork::RunControl;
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
// The detector misses text that touches the picture's edge: pictures are
// padded in their background by this much first. Paragraphs cropped to the
// ink read at 38 % CER unpadded, 10 % with 4 px, 0.1 % with 8 px, none wrong
// with 16 or 32 px from 11 to 30 pt; at 64 pt only 32 px kept every line.
constexpr int detectionMargin = 32;

// A reading less sure than this on average may be of a picture on its side,
// whose lines the detector finds standing; such a picture is read once more
// turned. The time limit grows with the picture's pixels, and one reading
// more stays well within it (a dense page on its side, 2.2 Mpx: 17 s of its
// 31 s on a busy machine), up to the pixels the detector reads unscaled.
constexpr double turnedBelow = 0.8;
constexpr double turnPixelLimit = ppocrText::detectionPixelBudget;

thread_local Timing lastCall;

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
        ppocrBoxReading::readBoxes(m, padded, boxes, control, single, lastCall);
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
    ppocrBoxReading::readBoxes(m, padded, boxes, control, pass, lastCall);
    pass = unpadded(pass, detectionMargin);
    lastCall.lines += int(boxes.size());
    lastCall.recognise = clock.nsecsElapsed() - lastCall.load - lastCall.detect;
    return readCount(pass.lines) == 0 && readCount(single.lines) > 0 ? single : pass;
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
