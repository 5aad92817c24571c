#include "engines/tesseractReader.h"

#include "engines/inkColumns.h"
#include "engines/pageColumns.h"
#include "engines/readerNotices.h"
#include "engines/readerPicture.h"
#include "engines/ruleLines.h"
#include "engines/tesseractColumns.h"
#include "engines/tesseractLines.h"
#include "engines/tesseractModels.h"
#include "engines/tesseractPicture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTransform>

#include "core/operation.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace tesseractReader {

namespace {

using tesseractModels::Request;
using tesseractPicture::scaledForReading;
using tesseractPicture::turned;
using tesseractPicture::typicalLineHeight;

// Text touching the picture's edge loses letters: lines cropped to the ink
// read at 1 % CER (English) and 30 % (Chinese) unpadded, without an error
// padded by 5, 10 or 20 px in their background.
constexpr int margin = 10;
// A reading less sure than this may be of a turned picture.
constexpr double turnedBelow = 0.7;
// Pictures tilted less than this many degrees are read as they stand.
constexpr double levelBelow = 0.5;

thread_local Timing lastCall;

} // namespace

QString joinChinese(const QString& line) {
    // Han characters, kana, CJK punctuation and full-width forms on both sides.
    static const QRegularExpression between(
        QStringLiteral("(?<=[\\x{3000}-\\x{30FF}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}"
                       "\\x{FF00}-\\x{FFEF}])"
                       "\\s+"
                       "(?=[\\x{3000}-\\x{30FF}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}"
                       "\\x{FF00}-\\x{FFEF}])"));
    QString joined = line;
    return joined.remove(between);
}

namespace {

// The Traditional Chinese data gives half-width commas and colons after
// Chinese characters, where the text has full-width ones.
QString fullWidthPunctuation(const QString& line) {
    static const QRegularExpression afterHan(QStringLiteral(
        "(?<=[\\x{3040}-\\x{30FF}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}])\\s*([,;:?!])"));
    QString out;
    qsizetype from = 0;
    for (auto it = afterHan.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += line.mid(from, match.capturedStart() - from);
        out += QChar(match.captured(1).at(0).unicode() - 0x21 + 0xFF01);
        from = match.capturedEnd();
    }
    return out + line.mid(from);
}

bool isOver(const core::Operation& operation) {
    return operation.isCancelled() || operation.remainingMs() == 0;
}

// Tesseract asks this between words (layout analysis does not ask).
bool stopAsked(void* operation, int) {
    return isOver(*static_cast<const core::Operation*>(operation));
}

// The lines' confidence weighted by their characters; 0 for no text.
double sureness(const QVector<LineRecord>& lines) {
    double sum = 0;
    int characters = 0;
    for (const LineRecord& line : lines) {
        sum += line.confidence * line.words.size();
        characters += int(line.words.size());
    }
    return characters ? sum / characters : 0;
}
LineList recognise(QImage picture, const Request& request, const QElapsedTimer& clock) {
    const QString& tesseract = request.languages;
    // Tesseract sets Chinese and Japanese characters apart with spaces.
    const bool chinese =
        tesseract.contains(QStringLiteral("chi_")) || tesseract.contains(QStringLiteral("jpn"));
    if (picture.isNull())
        throw std::runtime_error("empty picture");
    const QSize original = picture.size();
    const QImage grey = readerPicture::padded(readerPicture::opaque(picture), margin)
                            .convertToFormat(QImage::Format_Grayscale8);

    core::Operation* operation = core::currentOperation();
    tesseract::ETEXT_DESC monitor;
    if (operation) {
        monitor.cancel = stopAsked;
        monitor.cancel_this = operation;
        const long long left = operation->remainingMs();
        if (left > 0)
            monitor.set_deadline_msecs(int(std::min<long long>(left, INT32_MAX)));
    }
    // Tesseract's text lines of `upright` (`grey` or a turn of it), their
    // boxes in its own pixels.
    const auto readOnce = [&](const QImage& upright) {
        const auto [scaled, scale] = scaledForReading(upright, typicalLineHeight(upright));
        QVector<LineRecord> found;
        bool answered = false;
        {
            tesseractModels::Model& m = tesseractModels::model();
            std::lock_guard<std::mutex> guard(m.lock);
            const qint64 beforeLoad = clock.nsecsElapsed();
            tesseract::TessBaseAPI& api = tesseractModels::loadLocked(m, request);
            tesseractModels::limitThreads();
            // Screen regions are one block of lines (automatic layout analysis
            // lost whole lines of Chinese screen text), columns one block of them.
            api.SetPageSegMode(request.layout);
            const qint64 beforeTesseract = clock.nsecsElapsed();
            lastCall.load += beforeTesseract - beforeLoad;
            api.SetImage(scaled.constBits(), scaled.width(), scaled.height(), 1,
                         int(scaled.bytesPerLine()));
            api.SetSourceResolution(int(96 * scale));
            if (api.Recognize(&monitor) == 0 && !(operation && isOver(*operation))) {
                answered = true;
                found = tesseractLines::textLines(api);
            }
            api.Clear();
            lastCall.tesseract += clock.nsecsElapsed() - beforeTesseract;
        }
        // A cancel or the deadline ends the recognition with the operation's own failure.
        if (operation && isOver(*operation))
            operation->check();
        if (!answered)
            throw std::runtime_error("Tesseract gave no text");
        const auto unscaled = [scale = scale](const QRect& r) {
            return QRectF(QPointF(r.topLeft()) / scale, QSizeF(r.size()) / scale).toAlignedRect();
        };
        for (LineRecord& line : found) {
            line.box = unscaled(line.box);
            for (TextCell& cell : line.cells)
                cell.box = unscaled(cell.box);
        }
        return found;
    };
    // Rules go before it reads: it takes them for text and loses the lines
    // beside them. Columns side by side are read one by one.
    QImage page = grey;
    QVector<QRect> columns{grey.rect()};
    if (request.layout == tesseract::PSM_SINGLE_BLOCK) {
        page = ruleLines::erased(grey, pageColumns::lineHeight(grey));
        columns = pageColumns::parts(page, pageColumns::lineHeight(page));
    }
    // Columns each in their own background margin, read after the one
    // before (the parts come in reading order); otherwise Tesseract reads
    // one block as it stands: a picture tilted by more than half a degree is
    // turned level first, its boxes turned back. Columns whose lines stand
    // apart look tilted as a whole; each one is not.
    QVector<LineRecord> found;
    if (columns.size() > 1) {
        int blocks = 0;
        for (const QRect& part : columns) {
            const QPoint offset = part.topLeft() - QPoint(margin, margin);
            int last = -1;
            for (LineRecord& line : readOnce(readerPicture::padded(page.copy(part), margin))) {
                line.box.translate(offset);
                for (TextCell& cell : line.cells)
                    cell.box.translate(offset);
                last = std::max(last, line.block);
                line.block += blocks;
                found << line;
            }
            blocks += last + 1;
        }
    } else if (const readerPicture::Tilt tilt = readerPicture::inkTilt(page, page.rect());
               std::abs(tilt.angle) >= levelBelow) {
        const QTransform turn =
            QImage::trueMatrix(QTransform().rotate(-tilt.angle), page.width(), page.height());
        QImage level(turn.mapRect(page.rect()).size(), QImage::Format_Grayscale8);
        level.fill(readerPicture::edgeColour(page));
        {
            QPainter painter(&level);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setTransform(turn);
            painter.drawImage(0, 0, page);
        }
        found = readOnce(level);
        const QTransform back = turn.inverted();
        for (LineRecord& line : found) {
            line.box = back.mapRect(line.box);
            for (TextCell& cell : line.cells)
                cell.box = back.mapRect(cell.box);
        }
    } else {
        found = readOnce(page);
    }
    // A turned picture reads as unsure garbage. Its lines, standing, show as
    // one tall band of rows: they are measured across the other way too.
    // Turned the way the orientation detection says, it is read once more,
    // and the surer reading stays.
    if (request.layout == tesseract::PSM_SINGLE_BLOCK && sureness(found) < turnedBelow) {
        if (const int turn = tesseractPicture::orientationOf(page)) {
            const QImage upright = turned(page, turn);
            QVector<LineRecord> again = readOnce(upright);
            lastCall.turned = true;
            if (sureness(again) > sureness(found)) {
                const QTransform back =
                    QImage::trueMatrix(QTransform().rotate(turn), grey.width(), grey.height())
                        .inverted();
                for (LineRecord& line : again) {
                    line.box = back.mapRect(line.box);
                    for (TextCell& cell : line.cells)
                        cell.box = back.mapRect(cell.box);
                }
                found = again;
            }
        }
    }

    const QRect whole(QPoint(0, 0), original);
    const auto cleaned = [&](QString text) {
        if (chinese)
            text = joinChinese(fullWidthPunctuation(text));
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        return text;
    };
    const auto unpadded = [&](const QRect& r) { return r.translated(-margin, -margin) & whole; };
    LineList lines;
    int lastBlock = -1;
    int blocks = 0;
    for (LineRecord& line : found) {
        line.words = cleaned(line.words);
        if (line.words.trimmed().isEmpty())
            continue;
        line.box = unpadded(line.box);
        QVector<TextCell> cells;
        for (const TextCell& cell : line.cells)
            if (const QString text = cleaned(cell.text); !text.trimmed().isEmpty())
                cells.append({text, unpadded(cell.box)});
        line.cells = cells;
        // Blocks renumbered over those that kept a line.
        if (line.block != lastBlock) {
            lastBlock = line.block;
            ++blocks;
        }
        line.block = blocks - 1;
        lines.append(line);
    }
    lastCall.total = clock.nsecsElapsed();
    return lines;
}

// A page of a language set in columns: the columns its ink shows are read
// with the vertical model, one by one, the rest as rows. Read as rows, a
// column comes out as garbage (94 % CER on Japanese columns).
LineList readPage(const QImage& picture, ids::Language language, const QElapsedTimer& clock) {
    const Request rows = tesseractModels::horizontal(language);
    QVector<QRect> columns;
    try {
        verticalLanguages(language);
        if (!picture.isNull())
            columns = inkColumns::find(readerPicture::opaque(picture));
    } catch (const std::invalid_argument&) {
        // A language not set in columns.
    }
    // Lines of a page on its side stand like columns, but their characters
    // lie: the orientation detection tells them apart.
    if (!columns.isEmpty()) {
        if (uprightTurn(picture) % 180)
            columns.clear();
    }
    if (columns.isEmpty())
        return recognise(picture, rows, clock);
    if (const QStringList missing = missingColumnPackages(language); !missing.isEmpty()) {
        readerNotices::note(QStringLiteral("有竖排的%1，只按横排识别了：请安装 %2%3")
                                .arg(ids::nameOf(language), missing.join(u' '), dataFolderNote()));
        return recognise(picture, rows, clock);
    }
    const Request column = tesseractModels::vertical(language);
    LineList lines = tesseractColumns::read(
        picture, columns, [&](const QImage& crop) { return recognise(crop, column, clock); },
        [&](const QImage& rest) { return recognise(rest, rows, clock); });
    // Where the detection was unsure, such a page comes out unsure and is
    // read as rows (and turned) instead.
    if (sureness(lines) < turnedBelow) {
        LineList asRows = recognise(picture, rows, clock);
        if (sureness(asRows) > sureness(lines))
            lines = asRows;
    }
    lastCall.total = clock.nsecsElapsed();
    return lines;
}

} // namespace

LineList ocrOffline(const QString& path, ids::Language language) {
    QElapsedTimer clock;
    clock.start();
    lastCall = Timing{};
    tesseractLanguages(language); // a language it lacks fails before the file is read
    QImageReader reader(path);
    reader.setAutoTransform(true); // a photo's EXIF orientation
    const QImage picture = reader.read();
    if (picture.isNull())
        throw std::runtime_error(QStringLiteral("无法读取图片：%1").arg(path).toStdString());
    return readPage(picture, language, clock);
}

LineList ocrOffline(const QImage& picture, ids::Language language) {
    QElapsedTimer clock;
    clock.start();
    lastCall = Timing{};
    tesseractLanguages(language); // a language it lacks fails before the picture is looked at
    return readPage(picture, language, clock);
}

int uprightTurn(const QImage& picture) {
    if (picture.isNull())
        return 0;
    return tesseractPicture::orientationOf(
        readerPicture::opaque(picture).convertToFormat(QImage::Format_Grayscale8));
}

LineList readColumns(const QImage& columns, ids::Language language) {
    QElapsedTimer clock;
    clock.start();
    lastCall = Timing{};
    return recognise(columns, tesseractModels::vertical(language), clock);
}

void preload(ids::Language language) noexcept {
    try {
        tesseractModels::Model& m = tesseractModels::model();
        std::lock_guard<std::mutex> guard(m.lock);
        tesseractModels::loadLocked(m, tesseractModels::horizontal(language));
    } catch (...) {
        // The recognition tries again and reports what is wrong.
    }
}

void preloadInBackground(ids::Language language) {
    QThreadPool::globalInstance()->start([language] { preload(language); });
}

bool isLoaded(ids::Language language) {
    tesseractModels::Model& m = tesseractModels::model();
    std::lock_guard<std::mutex> guard(m.lock);
    try {
        const QString wanted = tesseractLanguages(language);
        return std::any_of(m.loaded.begin(), m.loaded.end(),
                           [&wanted](const tesseractModels::Loaded& l) {
                               return l.languages == wanted && l.folder == dataFolder();
                           });
    } catch (const std::invalid_argument&) {
        return false;
    }
}

Timing lastTiming() {
    return lastCall;
}

} // namespace tesseractReader
