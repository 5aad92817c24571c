/*
 * Turns recognised pages into one PDF in two stages that share a spool file and a list of page
 * records. Adding a page appends its encoded picture to the spool and keeps only offset, length,
 * size, resolution and lines in memory. Writing then builds each page from its record, as a form
 * drawn from the original PDF or as the picture, and puts the text operators after it. Picture
 * bytes are fetched from the spool only while qpdf writes, so the spool and the opened originals
 * must outlive that step. The output goes through a save file that replaces the target only at the
 * final commit.
 */
#include "batch/searchablePdf.h"

#include "batch/ownText.h"
#include "batch/pdfTextLayer.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string bytes(const QString& text) {
    return text.toStdString();
}

std::runtime_error failure(const QString& text) {
    return std::runtime_error(bytes(text));
}

// Fixed notation, because PDF numbers may not have an exponent; 595.2 becomes "595.20".
QString number(double value) {
    return QString::number(value, 'f', 2);
}

// Hands qpdf one picture's bytes from the spool when it writes the file.
class SpoolPiece final : public QPDFObjectHandle::StreamDataProvider {
public:
    SpoolPiece(QFile& spool, qint64 offset, qint64 length)
        : m_spool(spool)
        , m_offset(offset)
        , m_length(length) {}

    // Runs inside QPDFWriter::write(), so what it throws comes out of that call and ends the whole
    // write.
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
        if (!m_spool.seek(m_offset))
            throw failure(QStringLiteral("临时文件读取失败：%1").arg(m_spool.errorString()));
        QByteArray piece = m_spool.read(m_length);
        // A short read must fail here: the stream would otherwise hold a truncated picture.
        if (piece.size() != m_length)
            throw failure(QStringLiteral("临时文件读取失败：%1").arg(m_spool.errorString()));
        pipeline->write(reinterpret_cast<const unsigned char*>(piece.constData()),
                        size_t(piece.size()));
        // qpdf needs the pipeline finished to know that the stream's data has ended.
        pipeline->finish();
    }

private:
    // Borrowed: the spool belongs to SearchablePdf::Data, which outlives the QPDF that write()
    // builds.
    QFile& m_spool;
    qint64 m_offset;
    qint64 m_length;
};

// The file qpdf writes, through QSaveFile.
class DevicePipeline final : public Pipeline {
public:
    // The null next stage makes this the end of qpdf's chain.
    explicit DevicePipeline(QIODevice& device)
        : Pipeline("veldra output", nullptr)
        , m_device(device) {}
    void write(unsigned char const* data, size_t length) override {
        if (m_device.write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
            throw failure(QStringLiteral("写入失败：%1").arg(m_device.errorString()));
    }
    // Nothing to close here: write() flushes and commits the device itself once the writer has
    // returned.
    void finish() override {}

private:
    QIODevice& m_device;
};

// The PDFs whose pages are kept as they were, each opened once; qpdf reads
// from them until the output is written.
class Originals {
public:
    QPDFPageObjectHelper page(const batchItems::Item& item) {
        // Items with data in memory all share the key "-", so the bytes of the first one serve the
        // rest.
        const QByteArray key = item.data ? QByteArray("-") : item.nativePath;
        auto found = m_sources.find(key);
        if (found == m_sources.end()) {
            Source source;
            source.pdf = std::make_unique<QPDF>();
            // Keeps qpdf from printing its warnings about damaged input to standard error.
            source.pdf->setSuppressWarnings(true);
            if (item.data) {
                source.data = item.data;
                source.pdf->processMemoryFile(item.name.toStdString().c_str(),
                                              item.data->constData(), size_t(item.data->size()));
            } else {
                source.pdf->processFile(item.nativePath.constData());
            }
            source.pages = QPDFPageDocumentHelper(*source.pdf).getAllPages();
            // Stored only once the file is open and its pages listed; a source that fails leaves
            // no entry, and its next page tries again.
            found = m_sources.emplace(key, std::move(source)).first;
        }
        const std::vector<QPDFPageObjectHelper>& pages = found->second.pages;
        // Page numbers count from 0: with 3 pages, 0 to 2 pass. The throw makes write() fall back
        // to the page's picture.
        if (item.page < 0 || size_t(item.page) >= pages.size())
            throw std::runtime_error("no such page");
        return pages[size_t(item.page)];
    }

private:
    struct Source {
        // qpdf does not copy this buffer, so the share keeps it alive; declared before pdf, it is
        // also destroyed after it.
        std::shared_ptr<const QByteArray> data; // standard input's, read in place
        std::unique_ptr<QPDF> pdf;
        std::vector<QPDFPageObjectHelper> pages;
    };
    std::map<QByteArray, Source> m_sources;
};

} // namespace

struct SearchablePdf::Data {
    struct Page {
        qint64 offset = 0;
        qint64 length = 0;
        batchRun::Encoded picture; // its bytes in the spool, not here
        LineList lines;
        double dpi = 96;
        // A PDF page with text of its own is kept as it was, vector and
        // all, with only the lines its text lacks added (the picture then
        // stands in only when the page cannot be taken over).
        std::optional<batchItems::Item> original;
    };
    // The file gets its unique name when first opened and is removed when this object is
    // destroyed.
    QTemporaryFile spool{QDir::tempPath() + QStringLiteral("/veldra-pdf-XXXXXX")};
    QVector<Page> pages;
};

SearchablePdf::SearchablePdf()
    : m_data(std::make_unique<Data>()) {}

// Defined here, where Data is complete, as unique_ptr needs to delete it.
SearchablePdf::~SearchablePdf() = default;

int SearchablePdf::pages() const {
    return int(m_data->pages.size());
}

void SearchablePdf::add(const batchRun::Result& result) {
    if (result.picture.bytes.isEmpty())
        return;
    QTemporaryFile& spool = m_data->spool;
    if (!spool.isOpen() && !spool.open())
        throw failure(QStringLiteral("无法创建临时文件：%1").arg(spool.errorString()));
    Data::Page page;
    // Pictures lie end to end: after two of 1000 and 500 bytes, the third starts at 1500.
    page.offset = spool.size();
    page.length = result.picture.bytes.size();
    page.picture.jpeg = result.picture.jpeg;
    page.picture.size = result.picture.size;
    // A failed reading still gets its page, with the picture but no text.
    page.lines = result.ok() ? result.lines : LineList();
    page.dpi = result.dpi;
    if (result.item.isPdfPage() && !result.ownText.isEmpty())
        page.original = result.item;
    if (!spool.seek(page.offset) || spool.write(result.picture.bytes) != page.length)
        throw failure(QStringLiteral("临时文件写入失败：%1").arg(spool.errorString()));
    if (page.original) {
        // What was read beside the page's own text: what that text lacks.
        LineList added;
        // With textLayer set nothing is added; otherwise a line is dropped when heldBy finds its
        // box covered by the page's own text, so that text is not doubled.
        if (!result.textLayer)
            for (const LineRecord& line : qAsConst(page.lines))
                if (!ownText::heldBy(line.box, result.ownText))
                    added.append(line);
        page.lines = added;
    }
    m_data->pages.append(page);
}

void SearchablePdf::writeOf(const QVector<batchRun::Result>& results, const QString& path) {
    SearchablePdf pdf;
    // Each result is copied because its picture is filled in; the copy goes after add() has
    // spooled it, so one re-read picture at a time is held here.
    for (batchRun::Result result : results) {
        result.picture = batchRun::pictureOf(result.item, &result.dpi);
        pdf.add(result);
    }
    pdf.write(path);
}

void SearchablePdf::write(const QString& path) {
    // Checked before the output is opened, so an existing file is untouched.
    if (m_data->pages.isEmpty())
        throw failure(QStringLiteral("没有可写入 PDF 的页面"));
    try {
        QPDF pdf;
        pdf.emptyPDF();
        PdfTextLayer text(pdf);
        Originals originals;
        QPDFPageDocumentHelper document(pdf);
        for (const Data::Page& page : qAsConst(m_data->pages)) {
            // A point is 1/72 inch: at 300 dpi the scale is 0.24, and 2480 x 3508 pixels become
            // 595.20 x 841.92 points.
            const double scale = 72.0 / page.dpi; // picture pixels to points
            const double width = page.picture.size.width() * scale;
            const double height = page.picture.size.height() * scale;
            QPDFObjectHandle pageObject = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                bytes(QStringLiteral("<< /Type /Page /MediaBox [0 0 %1 %2] >>")
                          .arg(number(width), number(height)))));
            // The handle shares its dictionary with the page, so the /XObject and /Font entries
            // set later reach the page too.
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            pageObject.replaceKey("/Resources", resources);
            std::string content;
            if (page.original) {
                // The page drawn as a form, turned as the original was, to fill
                // the same box the picture would.
                try {
                    QPDFObjectHandle form = originals.page(*page.original).getFormXObjectForPage();
                    // The form belongs to the source's QPDF and must be copied before this
                    // document can refer to it.
                    form = pdf.copyForeignObject(form);
                    resources.replaceKey("/XObject",
                                         QPDFObjectHandle::newDictionary({{"/Pg0", form}}));
                    content =
                        "q\n" +
                        QPDFPageObjectHelper(pageObject)
                            .placeFormXObject(form, "/Pg0",
                                              QPDFObjectHandle::Rectangle(0, 0, width, height),
                                              true, true, true) +
                        "Q\n";
                } catch (const std::exception&) {
                    content.clear(); // qpdf cannot take the page: its picture instead
                }
            }
            // Reached without an original or after a failed takeover; the /XObject set below
            // replaces a form entry left by the attempt.
            if (content.empty()) {
                QPDFObjectHandle image = pdf.newStream();
                image.replaceDict(QPDFObjectHandle::parse(
                    bytes(QStringLiteral("<< /Type /XObject /Subtype /Image /Width %1 /Height %2"
                                         " /ColorSpace /DeviceRGB /BitsPerComponent 8 >>")
                              .arg(page.picture.size.width())
                              .arg(page.picture.size.height()))));
                // Only registers the provider, reading nothing yet. The filter names the encoding
                // the bytes already have, which must decode to the 8-bit RGB declared above.
                image.replaceStreamData(
                    std::make_shared<SpoolPiece>(m_data->spool, page.offset, page.length),
                    QPDFObjectHandle::newName(page.picture.jpeg ? "/DCTDecode" : "/FlateDecode"),
                    QPDFObjectHandle::newNull());
                resources.replaceKey("/XObject",
                                     QPDFObjectHandle::newDictionary({{"/Im0", image}}));
                // An image fills a unit square, so the matrix scales it to the page; Q undoes that
                // scale before the text operators, which work in points.
                content = bytes(QStringLiteral("q %1 0 0 %2 0 0 cm /Im0 Do Q\n")
                                    .arg(number(width), number(height)));
            }
            content += text.content(page.lines, page.dpi, height);
            resources.replaceKey(
                "/Font", QPDFObjectHandle::newDictionary({{PdfTextLayer::fontName, text.font()}}));
            pageObject.replaceKey("/Contents", pdf.newStream(content));
            // False appends at the end, so pages keep the order in which they were added.
            document.addPage(pageObject, false);
        }
        // Has to come before the writer runs, since content() may have given out identifiers up to
        // the last page.
        text.finish();

        // Writes to a temporary file beside the target; leaving by an exception before commit()
        // discards it.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw failure(QStringLiteral("无法写入 %1：%2").arg(path, out.errorString()));
        DevicePipeline pipeline(out);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&pipeline);
        writer.setDecodeLevel(qpdf_dl_none); // the pictures stay as they were encoded
        // Applies to streams without a filter, such as the page contents; the pictures already
        // carry theirs.
        writer.setCompressStreams(true);
        writer.write();
        if (!out.flush() || !out.commit())
            throw failure(QStringLiteral("无法写入 %1：%2").arg(path, out.errorString()));
    } catch (const std::runtime_error&) {
        // Already the type callers expect, including qpdf's own QPDFExc, so it passes with its
        // message unchanged.
        throw;
    } catch (const std::exception& e) {
        // Other exceptions, such as std::bad_alloc or std::logic_error, become runtime_error, so
        // that callers need to catch just one type.
        throw failure(QStringLiteral("PDF 写入失败：%1").arg(QString::fromStdString(e.what())));
    }
}
