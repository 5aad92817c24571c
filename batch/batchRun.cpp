/*
 * Loads pictures and PDF pages, recognises their text and reports a result for each. A Runner
 * queues one pool task per item; the task waits for room in a shared memory budget, lets readItem
 * load and recognise, then posts the result back to the runner's thread, where deliver counts it
 * and emits the signals. Workers and runner share a cancel flag, the budget and a locked set of
 * running operations. Failures travel as text in the result, and cancelled items are delivered
 * too, so the count can reach its end.
 */
#include "batch/batchRun.h"

#include "batch/memoryBudget.h"
#include "batch/ownText.h"
#include "batch/pdfPages.h"
#include "core/failureReport.h"
#include "core/operation.h"
#include "engines/heapRelease.h"
#include "engines/offlineEngine.h"
#include "engines/tesseractReader.h"
#include "recognizer/ocr.h"
#include "recognizer/pictureInput.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QMetaObject>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

namespace batchRun {

namespace {

constexpr int jpegQuality = 85;

// Scans and photos (PDF pages, JPEG files) as JPEG; screens lossless.
Encoded encoded(const QImage& picture, bool photo) {
    Encoded out;
    out.size = picture.size();
    out.jpeg = photo;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (photo) {
        QBuffer buffer(&out.bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(jpegQuality);
        writer.write(rgb);
        return out;
    }
    // Rows are copied one by one because QImage pads each scan line to a multiple of 4 bytes: 5
    // pixels take 15 bytes in a 16-byte line, and the padding must not reach the stream.
    QByteArray rows;
    rows.reserve(rgb.width() * rgb.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        rows.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    // qCompress writes the length first, then a zlib stream as PDF wants it.
    out.bytes = qCompress(rows, 6).mid(4);
    return out;
}

bool anyText(const LineList& lines) {
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const LineRecord& l) { return !l.words.trimmed().isEmpty(); });
}

} // namespace

// Two jobs need the offline engine, a language for which prefersPpocr holds, and at least four
// hardware threads: 8 threads give 2, 2 threads give 1.
int defaultJobs(ids::Engine engine, ids::Language language) {
    if (engine != ids::Engine::offline || !offlineEngine::prefersPpocr(language))
        return 1;
    return QThread::idealThreadCount() >= 4 ? 2 : 1;
}

namespace {

// What load() hands over. The other fields describe a usable picture only while error is empty.
struct Loaded {
    QImage picture;
    bool photo = false; // a scan or a photo: JPEG suits it
    // Stays 96 for plain pictures; a PDF page brings its own value.
    double dpi = 96;
    LineList text;           // a PDF page's own
    bool textCovers = false; // and it is all the page's text
    QString error;
};

// How many pixels the picture in `bytes` has, from its header; 0 when it
// does not say (decoding then tells why).
qint64 pixelsIn(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    // Widened before multiplying: 50000 x 50000 is 2.5 billion pixels, more than an int holds.
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

// `admit` (may be empty) is asked for the picture's pixels before any is
// decoded or rendered; when it refuses, the load stops there, cancelled.
Loaded load(const batchItems::Item& item, const Admit& admit = {}) {
    Loaded loaded;
    const auto admitted = [&](qint64 pixels) {
        if (!admit || admit(pixels))
            return true;
        loaded.error = QStringLiteral("%1：已取消").arg(item.shownName());
        return false;
    };
    try {
        if (item.isPdfPage()) {
            const pdfPages::Source source{item.shownFile(), item.nativePath, item.data};
            // Measuring a page is skipped when nobody asks; the 0 is then never looked at.
            if (!admitted(admit ? pdfPages::pixels(source, item.page) : 0))
                return loaded;
            const pdfPages::Page page = pdfPages::read(source, item.page);
            loaded.picture = page.picture;
            loaded.dpi = page.dpi;
            loaded.text = page.text;
            loaded.textCovers = page.textCovers;
            loaded.photo = true;
        } else if (item.data) {
            // photo stays false for standard input, so even a JPEG that came that way is stored
            // lossless.
            if (!admitted(pixelsIn(*item.data)))
                return loaded;
            loaded.picture = pictureInput::decode(*item.data, item.shownName());
        } else {
            // The file is read once, and both the size check and the decoder use these bytes, so a
            // file that changes meanwhile cannot differ from what was admitted.
            const QByteArray bytes = pictureInput::fileBytes(item.nativePath, item.shownName());
            if (!admitted(pixelsIn(bytes)))
                return loaded;
            loaded.picture = pictureInput::decode(bytes, item.shownName());
            // Goes by the name's ending, not the content: a JPEG named "a.png" is stored lossless.
            loaded.photo = item.name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive) ||
                           item.name.endsWith(QStringLiteral(".jpeg"), Qt::CaseInsensitive);
        }
    } catch (const pictureInput::Refused& e) {
        // Both handlers turn the failure into text, so callers test error and need no try of their
        // own for these.
        loaded.error = e.message();
    } catch (const std::exception& e) {
        loaded.error = QString::fromStdString(e.what());
    }
    return loaded;
}

} // namespace

// Loads without an admit callback, so no budget applies. A failed load gives an empty Encoded, and
// dpi is then still written.
Encoded pictureOf(const batchItems::Item& item, double* dpi) {
    const Loaded loaded = load(item);
    if (dpi)
        *dpi = loaded.dpi;
    return loaded.error.isEmpty() ? encoded(loaded.picture, loaded.photo) : Encoded();
}

Result readItem(const batchItems::Item& item, ids::Engine engine, ids::Language language,
                bool keepPicture, const Admit& admit) {
    Result result;
    result.item = item;
    result.engine = engine;
    const QString name = item.shownName();
    Loaded loaded = load(item, admit);
    if (!loaded.error.isEmpty()) {
        result.error = loaded.error;
        return result;
    }
    const QImage picture = loaded.picture;
    result.dpi = loaded.dpi;
    result.ownText = loaded.text;
    // A text layer of nothing but blanks does not count, so such a page goes on to recognition.
    result.textLayer = loaded.textCovers && anyText(loaded.text);
    if (result.textLayer)
        result.lines = loaded.text;
    result.size = picture.size();
    // Encoded before recognition, so the picture is kept even when reading it fails.
    if (keepPicture)
        result.picture = encoded(picture, loaded.photo);
    loaded.picture = QImage();
    // The page's own text is enough: no engine runs, and started is not set here.
    if (result.textLayer)
        return result;

    HeldFailures held;
    QElapsedTimer clock;
    clock.start();
    result.started = true;
    LineList lines;
    try {
        lines = recognizer::recognizePicture(held, picture, engine, language);
    } catch (const tesseractReader::MissingData& e) {
        result.error = e.message();
    } catch (const std::exception& e) {
        result.error =
            QStringLiteral("%1 识别失败：%2").arg(name, QString::fromStdString(e.what()));
    }
    // Taken after the handlers, so a failed attempt has its duration too.
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (engine == ids::Engine::offline)
        result.reader = offlineEngine::lastReader();
    // Set before the error check: a failed online attempt may have sent the picture already.
    result.leftMachine = ids::isOnline(engine);
    if (const QString notice = offlineEngine::takeNotice(); !notice.isEmpty())
        result.notes << notice;
    if (!held.lastText().isEmpty())
        result.notes << held.lastText();
    if (!result.error.isEmpty())
        return result;
    // Some outcomes come back as marker lines instead of exceptions. They are compared here so
    // that their wording never passes for recognised text; the too-small marker's own words become
    // the cause.
    if (lines == tooSmallResult()) {
        result.leftMachine = false;
        result.error = QStringLiteral("%1：%2").arg(name, lines.front().words);
    } else if (lines == emptyResult()) {
        result.error = QStringLiteral("%1 识别失败").arg(name);
    } else if (!anyText(lines)) {
        result.error = QStringLiteral("%1：未识别到文字").arg(name);
    } else {
        // A page's own text stands where it has lines: exact words.
        result.lines = ownText::merged(lines, result.ownText);
    }
    return result;
}

// What the workers share with the runner, kept alive by the last of them.
struct Runner::Shared {
    std::atomic<bool> cancelled{false};
    std::mutex lock;
    // Guarded by lock. The pointers lead to objects on the workers' stacks, so each task removes
    // its own before it ends.
    QSet<core::Operation*> running;
    MemoryBudget budget;
};

Runner::Runner(QVector<batchItems::Item> items, ids::Engine engine, ids::Language language,
               int jobs, bool keepPictures, QObject* parent)
    : QObject(parent)
    , m_items(std::move(items))
    , m_engine(engine)
    , m_language(language)
    , m_keepPictures(keepPictures)
    , m_shared(std::make_shared<Shared>()) {
    qRegisterMetaType<batchRun::Result>();
    heapRelease::shareHeaps();
    // The online engines share one temporary file: one picture at a time.
    m_pool.setMaxThreadCount(ids::isOnline(engine) ? 1 : std::max(1, jobs));
    // The readers and their runtime want more than the smallest stacks.
    m_pool.setStackSize(8 << 20);
}

// The tasks use this, so the pool must be empty before the members go. Cancelling first makes the
// tasks still queued finish at once.
Runner::~Runner() {
    cancel();
    m_pool.waitForDone();
}

void Runner::start() {
    // With no items deliver() would never run. The signal is posted rather than emitted, so a
    // caller may connect right after start().
    if (m_items.isEmpty()) {
        QMetaObject::invokeMethod(this, &Runner::finished, Qt::QueuedConnection);
        return;
    }
    // Fits a single call: m_done is never reset, and finished comes when it equals the number of
    // items.
    for (int i = 0; i < m_items.size(); ++i) {
        m_pool.start([this, i, shared = m_shared, item = m_items[i]] {
            Result result;
            if (shared->cancelled) {
                result.item = item;
                result.engine = m_engine;
                result.error = QStringLiteral("%1：已取消").arg(item.shownName());
                result.cancelled = true;
            } else {
                core::Operation operation;
                {
                    const std::lock_guard<std::mutex> guard(shared->lock);
                    shared->running.insert(&operation);
                }
                // -1 means nothing was taken from the budget, as when loading fails before the
                // size is known; only a granted amount is given back.
                qint64 need = -1;
                {
                    const core::OperationScope scope(&operation);
                    // The share is taken before decoding and kept until readItem returns, so it
                    // covers recognition as well.
                    result =
                        readItem(item, m_engine, m_language, m_keepPictures, [&](qint64 pixels) {
                            if (!shared->budget.take(MemoryBudget::needOf(pixels),
                                                     shared->cancelled))
                                return false;
                            need = MemoryBudget::needOf(pixels);
                            return true;
                        });
                }
                if (need >= 0)
                    shared->budget.give(need);
                // An item that succeeded in spite of the cancel keeps its result; only a failure
                // counts as cancelled.
                result.cancelled = !result.ok() && (operation.isCancelled() || shared->cancelled);
                const std::lock_guard<std::mutex> guard(shared->lock);
                // Done under the lock while operation still exists, so cancel() cannot reach a
                // destroyed one.
                shared->running.remove(&operation);
            }
            // Dropped by Qt when the runner is gone by then.
            QMetaObject::invokeMethod(
                this, [this, i, result] { deliver(i, result); }, Qt::QueuedConnection);
        });
    }
}

// The flag is set before the wake, so a worker waiting for memory finds it when it looks again.
// Queued tasks stay in the pool and report themselves as cancelled.
void Runner::cancel() {
    m_shared->cancelled = true;
    m_shared->budget.wake();
    // Held through the whole loop: a worker cannot remove and destroy its operation while it is
    // being cancelled.
    const std::lock_guard<std::mutex> guard(m_shared->lock);
    for (core::Operation* operation : qAsConst(m_shared->running))
        operation->cancel();
}

// Reached through a queued call in the runner's thread, so m_done needs no lock. Results come in
// the order they finish; index gives the item's place in the list.
void Runner::deliver(int index, const Result& result) {
    ++m_done;
    emit itemFinished(index, result);
    if (m_done == m_items.size())
        emit finished();
}

} // namespace batchRun
