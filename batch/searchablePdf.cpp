#include "batch/searchablePdf.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <exception>
#include <string>

namespace {

// Installed by libtesseract; without it the font is named, not embedded,
// and the text is found and copied all the same.
const QString glyphlessFont = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/pdf.ttf");

// Every character is half an em wide; a line's horizontal scaling brings it
// to its box.
constexpr int glyphWidth = 500;

std::string bytes(const QString& text) {
    return text.toStdString();
}

std::runtime_error failure(const QString& text) {
    return std::runtime_error(bytes(text));
}

// Hands qpdf one picture's bytes from the spool when it writes the file.
class SpoolPiece final : public QPDFObjectHandle::StreamDataProvider {
public:
    SpoolPiece(QFile& spool, qint64 offset, qint64 length)
        : m_spool(spool)
        , m_offset(offset)
        , m_length(length) {}

    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
        if (!m_spool.seek(m_offset))
            throw failure(QStringLiteral("临时文件读取失败：%1").arg(m_spool.errorString()));
        QByteArray piece = m_spool.read(m_length);
        if (piece.size() != m_length)
            throw failure(QStringLiteral("临时文件读取失败：%1").arg(m_spool.errorString()));
        pipeline->write(reinterpret_cast<const unsigned char*>(piece.constData()),
                        size_t(piece.size()));
        pipeline->finish();
    }

private:
    QFile& m_spool;
    qint64 m_offset;
    qint64 m_length;
};

// The file qpdf writes, through QSaveFile.
class DevicePipeline final : public Pipeline {
public:
    explicit DevicePipeline(QIODevice& device)
        : Pipeline("veldra output", nullptr)
        , m_device(device) {}
    void write(unsigned char const* data, size_t length) override {
        if (m_device.write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
            throw failure(QStringLiteral("写入失败：%1").arg(m_device.errorString()));
    }
    void finish() override {}

private:
    QIODevice& m_device;
};

// Code points as the font's character identifiers, mapped back one to one;
// surrogates (never used: characters beyond the first plane are written as
// U+FFFD) are left out.
std::string toUnicode() {
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QStringList ranges;
    for (int high = 0; high < 256; ++high)
        if (high < 0xD8 || high > 0xDF)
            ranges << QString::asprintf("<%02X00> <%02XFF> <%02X00>", high, high, high);
    for (int first = 0; first < ranges.size(); first += 100) {
        const QStringList block = ranges.mid(first, 100);
        cmap += bytes(QStringLiteral("%1 beginbfrange\n%2\nendbfrange\n")
                          .arg(block.size())
                          .arg(block.join(u'\n')));
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// The line's characters as two-byte identifiers.
std::string hexOf(const QString& words) {
    std::string hex;
    for (const QChar c : words) {
        ushort code = c.unicode();
        if (c.isSurrogate())
            code = 0xFFFD;
        else if (code < 0x20 || (code >= 0x7F && code < 0xA0))
            code = 0x20;
        hex += bytes(QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')));
    }
    return hex;
}

QString number(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

struct SearchablePdf::Data {
    struct Page {
        qint64 offset = 0;
        qint64 length = 0;
        batchRun::Encoded picture; // its bytes in the spool, not here
        LineList lines;
        double dpi = 96;
    };
    QTemporaryFile spool{QDir::tempPath() + QStringLiteral("/veldra-pdf-XXXXXX")};
    QVector<Page> pages;
};

SearchablePdf::SearchablePdf()
    : m_data(std::make_unique<Data>()) {}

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
    page.offset = spool.size();
    page.length = result.picture.bytes.size();
    page.picture.jpeg = result.picture.jpeg;
    page.picture.size = result.picture.size;
    page.lines = result.ok() ? result.lines : LineList();
    page.dpi = result.dpi;
    if (!spool.seek(page.offset) || spool.write(result.picture.bytes) != page.length)
        throw failure(QStringLiteral("临时文件写入失败：%1").arg(spool.errorString()));
    m_data->pages.append(page);
}

void SearchablePdf::writeOf(const QVector<batchRun::Result>& results, const QString& path) {
    SearchablePdf pdf;
    for (batchRun::Result result : results) {
        result.picture = batchRun::pictureOf(result.item, &result.dpi);
        pdf.add(result);
    }
    pdf.write(path);
}

void SearchablePdf::write(const QString& path) {
    if (m_data->pages.isEmpty())
        throw failure(QStringLiteral("没有可写入 PDF 的页面"));
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle fontFile;
        QFile font(glyphlessFont);
        if (font.open(QIODevice::ReadOnly)) {
            const QByteArray program = font.readAll();
            fontFile = pdf.newStream(program.toStdString());
            fontFile.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(program.size()));
        }
        QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 0 500 1000]"
            " /ItalicAngle 0 /Ascent 1000 /Descent 0 /CapHeight 1000 /StemV 80 >>"));
        if (fontFile.isInitialized())
            descriptor.replaceKey("/FontFile2", fontFile);
        // Every identifier shows the font's one glyph.
        const std::string gids(size_t(2) * 65536, '\0');
        std::string toGlyph = gids;
        for (size_t i = 1; i < toGlyph.size(); i += 2)
            toGlyph[i] = 1;
        QPDFObjectHandle cidFont = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont"
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
            " /DW " +
            std::to_string(glyphWidth) + " >>"));
        cidFont.replaceKey("/FontDescriptor", descriptor);
        cidFont.replaceKey("/CIDToGIDMap", pdf.newStream(toGlyph));
        QPDFObjectHandle textFont = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont"
                                    " /Encoding /Identity-H >>"));
        textFont.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cidFont}));
        textFont.replaceKey("/ToUnicode", pdf.newStream(toUnicode()));

        QPDFPageDocumentHelper document(pdf);
        for (const Data::Page& page : qAsConst(m_data->pages)) {
            const double scale = 72.0 / page.dpi; // picture pixels to points
            const double width = page.picture.size.width() * scale;
            const double height = page.picture.size.height() * scale;
            QPDFObjectHandle image = pdf.newStream();
            image.replaceDict(QPDFObjectHandle::parse(
                bytes(QStringLiteral("<< /Type /XObject /Subtype /Image /Width %1 /Height %2"
                                     " /ColorSpace /DeviceRGB /BitsPerComponent 8 >>")
                          .arg(page.picture.size.width())
                          .arg(page.picture.size.height()))));
            image.replaceStreamData(
                std::make_shared<SpoolPiece>(m_data->spool, page.offset, page.length),
                QPDFObjectHandle::newName(page.picture.jpeg ? "/DCTDecode" : "/FlateDecode"),
                QPDFObjectHandle::newNull());

            QString content =
                QStringLiteral("q %1 0 0 %2 0 0 cm /Im0 Do Q\n").arg(number(width), number(height));
            for (const LineRecord& line : page.lines) {
                const QString words = line.words.trimmed();
                if (line.box.isEmpty() || words.isEmpty())
                    continue;
                const double size = line.box.height() * scale;
                const double natural = words.size() * size * glyphWidth / 1000.0;
                const double stretch = 100.0 * line.box.width() * scale / natural;
                const double x = line.box.x() * scale;
                // The baseline a fifth of the height above the box's bottom.
                const double y = height - (line.box.y() + line.box.height()) * scale + size * 0.2;
                content += QStringLiteral("BT 3 Tr /F0 %1 Tf %2 Tz 1 0 0 1 %3 %4 Tm <%5> Tj ET\n")
                               .arg(number(size), number(stretch), number(x), number(y),
                                    QString::fromStdString(hexOf(words)));
            }
            QPDFObjectHandle pageObject = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                bytes(QStringLiteral("<< /Type /Page /MediaBox [0 0 %1 %2] >>")
                          .arg(number(width), number(height)))));
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary({{"/Im0", image}}));
            resources.replaceKey("/Font", QPDFObjectHandle::newDictionary({{"/F0", textFont}}));
            pageObject.replaceKey("/Resources", resources);
            pageObject.replaceKey("/Contents", pdf.newStream(bytes(content)));
            document.addPage(pageObject, false);
        }

        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw failure(QStringLiteral("无法写入 %1：%2").arg(path, out.errorString()));
        DevicePipeline pipeline(out);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&pipeline);
        writer.setDecodeLevel(qpdf_dl_none); // the pictures stay as they were encoded
        writer.setCompressStreams(true);
        writer.write();
        if (!out.flush() || !out.commit())
            throw failure(QStringLiteral("无法写入 %1：%2").arg(path, out.errorString()));
    } catch (const std::runtime_error&) {
        throw;
    } catch (const std::exception& e) {
        throw failure(QStringLiteral("PDF 写入失败：%1").arg(QString::fromStdString(e.what())));
    }
}
