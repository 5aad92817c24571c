/*
 * Opens a PDF from bytes or from a path and gives its page count, a page's size in pixels, or the
 * page rendered together with its text. open(), pixels() and read() each load the document anew
 * through load() and check it with problemOf(), so no document is shared between calls. read()
 * renders first and extracts text second under one Watch, which poppler consults through
 * shouldStop(), and last compares the characters' boxes with the picture's ink.
 */
#include "batch/pdfPages.h"

#include "batch/inkCoverage.h"
#include "core/operation.h"
#include "platform/localFiles.h"
#include "recognizer/pictureInput.h"

#include <QElapsedTimer>
#include <QFile>

#include <poppler-qt5.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

namespace pdfPages {

namespace {

// Atomic because the limit may be set while other threads read pages. A Watch copies it when
// built, so a change counts from the next page on.
std::atomic<long long> renderLimitMs{60'000};

// Poppler's own complaints go to standard error as they are, with words
// from the file in them (an unknown operator's name, escape sequences
// included); the cause is told in our words instead.
void quiet(const QString&, const QVariant&) {}

// A render or a text extraction stops when the page's time is up or the
// batch was cancelled.
struct Watch {
    QElapsedTimer clock;
    long long limitMs = renderLimitMs;
    const core::Operation* operation = core::currentOperation();
    bool timedOut = false;
    Watch() { clock.start(); }
    bool over() {
        // Once set, timedOut stays set, so read() can tell lateness from cancellation after
        // poppler has returned.
        timedOut = timedOut || clock.elapsed() > limitMs;
        return timedOut || (operation && operation->isCancelled());
    }
};

bool shouldStop(const QVariant& closure) {
    // The closure carries the Watch's address as an integer, so the Watch must outlive the poppler
    // call it is given to.
    return reinterpret_cast<Watch*>(closure.value<quintptr>())->over();
}

std::unique_ptr<Poppler::Document> load(const Source& source) {
    static std::once_flag silenced;
    // The error function is global to poppler, and documents may be opened on several threads, so
    // it is set just once.
    std::call_once(silenced, [] { Poppler::setDebugErrorFunction(quiet, QVariant()); });
    // Poppler would open a FIFO put there since the listing, and wait.
    if (!source.data) {
        try {
            localFiles::readHead(source.nativePath, 1);
        } catch (const localFiles::Failure&) {
            // Null sends problemOf() to the file again, where a repeated failure supplies the
            // cause for the message.
            return nullptr;
        }
    }
    std::unique_ptr<Poppler::Document> document(
        source.data ? Poppler::Document::loadFromData(*source.data)
                    : Poppler::Document::load(QFile::decodeName(source.nativePath)));
    return document;
}

QString problemOf(const Poppler::Document* document, const Source& source) {
    if (!document && !source.data) {
        // Gone or changed since it was listed: say so, not "damaged".
        try {
            localFiles::readHead(source.nativePath, 1);
        } catch (const localFiles::Failure& e) {
            return QStringLiteral("%1：无法打开 PDF（%2）")
                .arg(source.name, QString::fromStdString(e.what()));
        }
    }
    if (!document)
        return QStringLiteral("%1：无法打开 PDF（文件损坏或不是 PDF）").arg(source.name);
    if (document->isLocked())
        return QStringLiteral("%1：PDF 有打开密码，无法读取").arg(source.name);
    if (document->numPages() <= 0)
        return QStringLiteral("%1：PDF 没有页面").arg(source.name);
    return {};
}

// The page's words joined into lines: a word starts a new line when it lies
// beside rather than after the line so far (its middle outside the line's
// height, or back to the left of it).
LineList textLines(const Poppler::Page& page, double scale, QVector<QRectF>& characters,
                   Watch& watch) {
    LineList lines;
    QRectF lineBox;
    QString words;
    bool spaceBefore = false;
    // Ends the line so far, dropping it if blank, and resets the box to null so that the next word
    // starts afresh. Points become pixels here: at 200 dpi the scale is 2.78, and x = 72 becomes
    // 200.
    const auto close = [&] {
        if (!words.trimmed().isEmpty()) {
            const QRectF b(lineBox.topLeft() * scale, lineBox.size() * scale);
            lines.append(LineRecord(words.trimmed(), b.toAlignedRect(), 1.0));
        }
        words.clear();
        lineBox = QRectF();
    };
    const QList<Poppler::TextBox*> boxes =
        page.textList(Poppler::Page::Rotate0, shouldStop, QVariant::fromValue(quintptr(&watch)));
    for (const Poppler::TextBox* box : boxes) {
        const QRectF b = box->boundingBox();
        // With a line starting at x = 72 and spanning y = 100 to 112, a word 12 high joins when
        // its middle lies between 100 and 112 and its left edge at 60 or beyond. Nothing bounds it
        // to the right, so a distant word at the same height joins too.
        const bool sameLine = !lineBox.isNull() && b.center().y() > lineBox.top() &&
                              b.center().y() < lineBox.bottom() &&
                              b.left() >= lineBox.left() - b.height();
        if (!sameLine)
            close();
        else if (spaceBefore)
            words += u' ';
        words += box->text();
        for (int i = 0; i < box->text().size(); ++i) {
            const QRectF c = box->charBoundingBox(i);
            if (!c.isEmpty())
                characters.append(QRectF(c.topLeft() * scale, c.size() * scale));
        }
        // The box grows with each word, so a tall word widens the band the next one is tested
        // against.
        lineBox = lineBox.isNull() ? b : lineBox.united(b);
        spaceBefore = box->hasSpaceAfter();
    }
    close();
    // textList() leaves its boxes to the caller to delete.
    qDeleteAll(boxes);
    return lines;
}

// A page too large for the reader at renderDpi is rendered smaller.
int dpiOf(const Poppler::Page& page) {
    const QSizeF points = page.pageSizeF();
    const double pixels = points.width() * points.height() * renderDpi * renderDpi / (72.0 * 72);
    const double longest = std::max(points.width(), points.height()) * renderDpi / 72.0;
    // Pixels grow with the square of the resolution, hence the root: a page with four times the
    // allowed pixels at 200 dpi gets 100, unless its longer side demands less. The result is
    // rounded down to stay within the limits, but never below 1 dpi.
    const double shrink =
        std::min({1.0, std::sqrt(double(pictureInput::maximumPixels) / std::max(pixels, 1.0)),
                  pictureInput::maximumSide / std::max(longest, 1.0)});
    return std::max(1, int(std::floor(renderDpi * shrink)));
}

} // namespace

void setRenderLimit(std::chrono::seconds limit) {
    renderLimitMs = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
}

Opened open(const Source& source) {
    const std::unique_ptr<Poppler::Document> document = load(source);
    Opened opened;
    opened.problem = problemOf(document.get(), source);
    if (opened.problem.isEmpty())
        opened.pages = document->numPages();
    return opened;
}

qint64 pixels(const Source& source, int index) {
    const std::unique_ptr<Poppler::Document> document = load(source);
    if (!problemOf(document.get(), source).isEmpty())
        return 0;
    const std::unique_ptr<Poppler::Page> page(document->page(index));
    if (!page)
        return 0;
    // Uses the same resolution as read(), so the figure fits the picture to come: 595 × 842 points
    // at 200 dpi gives 1652 × 2338.
    const QSizeF size = page->pageSizeF() * (dpiOf(*page) / 72.0);
    return qint64(size.width()) * qint64(size.height());
}

Page read(const Source& source, int index) {
    const std::unique_ptr<Poppler::Document> document = load(source);
    if (const QString problem = problemOf(document.get(), source); !problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    const std::unique_ptr<Poppler::Page> page(document->page(index));
    if (!page)
        throw std::runtime_error(
            QStringLiteral("%1：没有第 %2 页").arg(source.name).arg(index + 1).toStdString());
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    Page read;
    const QSizeF points = page->pageSizeF();
    if (points.width() > maximumPageSide || points.height() > maximumPageSide)
        throw std::runtime_error(
            QStringLiteral("%1：第 %2 页太大（%3 × %4 点，PDF 页面每边最多 %5 点）")
                .arg(source.name)
                .arg(index + 1)
                .arg(points.width(), 0, 'f', 0)
                .arg(points.height(), 0, 'f', 0)
                .arg(maximumPageSide, 0, 'f', 0)
                .toStdString());
    read.dpi = dpiOf(*page);
    // One clock serves both steps: a render that takes 45 of 60 seconds leaves the text 15.
    Watch watch;
    const QVariant closure = QVariant::fromValue(quintptr(&watch));
    read.picture = page->renderToImage(read.dpi, read.dpi, -1, -1, -1, -1, Poppler::Page::Rotate0,
                                       nullptr, nullptr, shouldStop, closure);
    QVector<QRectF> characters;
    if (!watch.over())
        read.text = textLines(*page, read.dpi / 72.0, characters, watch);
    // Checked before the picture is, since a stopped render can leave a null or partial one that
    // would be blamed on the page.
    if (watch.timedOut)
        throw std::runtime_error(QStringLiteral("%1：第 %2 页 %3 秒内没有画完，已放弃")
                                     .arg(source.name)
                                     .arg(index + 1)
                                     .arg(watch.limitMs / 1000)
                                     .toStdString());
    if (watch.over())
        throw core::Stopped(core::Stopped::Why::cancelled,
                            QStringLiteral("%1：已取消").arg(source.name));
    if (read.picture.isNull())
        throw std::runtime_error(
            QStringLiteral("%1：第 %2 页无法渲染").arg(source.name).arg(index + 1).toStdString());
    // The test for empty text is needed because covers() is true for a page without ink, which
    // would otherwise count as having its whole text.
    read.textCovers =
        !read.text.isEmpty() && inkCoverage::covers(read.picture, characters, read.dpi);
    return read;
}

} // namespace pdfPages
