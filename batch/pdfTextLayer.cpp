#include "batch/pdfTextLayer.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {

// Installed by libtesseract; without it the font is named, not embedded,
// and the text is found and copied all the same.
const QString glyphlessFont = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/pdf.ttf");

// Every character is half an em wide; a line's horizontal scaling brings it
// to its box.
constexpr int glyphWidth = 500;

// The identifiers of the surrogates' code units, which no character of the
// first plane uses, stand for the characters beyond it, in the order met.
constexpr ushort firstBeyond = 0xD800;
constexpr int beyondCount = 0xE000 - 0xD800;

std::string bytes(const QString& text) {
    return text.toStdString();
}

QString number(double value) {
    return QString::number(value, 'f', 2);
}

QString hex4(uint value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

PdfTextLayer::PdfTextLayer(QPDF& pdf)
    : m_pdf(pdf) {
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
    std::string toGlyph(size_t(2) * 65536, '\0');
    for (size_t i = 1; i < toGlyph.size(); i += 2)
        toGlyph[i] = 1;
    QPDFObjectHandle cidFont = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
        " /DW " +
        std::to_string(glyphWidth) + " >>"));
    cidFont.replaceKey("/FontDescriptor", descriptor);
    cidFont.replaceKey("/CIDToGIDMap", pdf.newStream(toGlyph));
    m_font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont"
                                " /Encoding /Identity-H >>"));
    m_font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cidFont}));
}

// The line's characters as two-byte identifiers: a character of the first
// plane its own code, one beyond it the next free surrogate's (U+FFFD when
// a page set holds more than 2048 of them).
std::string PdfTextLayer::hexOf(const QString& words) {
    std::string hex;
    for (const char32_t c : words.toUcs4()) {
        uint code = c;
        if (c > 0xFFFF) {
            auto found = m_beyond.constFind(c);
            if (found == m_beyond.constEnd() && m_beyond.size() < beyondCount)
                found = m_beyond.insert(c, ushort(firstBeyond + m_beyond.size()));
            code = found == m_beyond.constEnd() ? 0xFFFD : *found;
        } else if ((c >= 0xD800 && c < 0xE000) || c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            code = c >= 0xD800 ? 0xFFFD : 0x20; // a lone surrogate; a control
        }
        hex += bytes(hex4(code));
    }
    return hex;
}

std::string PdfTextLayer::content(const LineList& lines, double dpi, double height) {
    const double scale = 72.0 / dpi; // picture pixels to points
    QString content;
    for (const LineRecord& line : lines) {
        const QString words = line.words.trimmed();
        if (line.box.isEmpty() || words.isEmpty())
            continue;
        const std::string hex = hexOf(words);
        const double size = line.box.height() * scale;
        const double natural = double(hex.size() / 4) * size * glyphWidth / 1000.0;
        const double stretch = 100.0 * line.box.width() * scale / natural;
        const double x = line.box.x() * scale;
        // The baseline a fifth of the height above the box's bottom.
        const double y = height - (line.box.y() + line.box.height()) * scale + size * 0.2;
        content += QStringLiteral("BT 3 Tr %1 %2 Tf %3 Tz 1 0 0 1 %4 %5 Tm <%6> Tj ET\n")
                       .arg(QLatin1String(fontName), number(size), number(stretch), number(x),
                            number(y), QString::fromStdString(hex));
    }
    return bytes(content);
}

void PdfTextLayer::finish() {
    // The first plane's codes map to themselves; the surrogates' stand for
    // the characters given them, as UTF-16 pairs.
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QStringList ranges;
    for (int high = 0; high < 256; ++high)
        if (high < 0xD8 || high > 0xDF)
            ranges << QString::asprintf("<%02X00> <%02XFF> <%02X00>", high, high, high);
    // At most 100 entries a section.
    for (int first = 0; first < ranges.size(); first += 100) {
        const QStringList block = ranges.mid(first, 100);
        cmap += bytes(QStringLiteral("%1 beginbfrange\n%2\nendbfrange\n")
                          .arg(block.size())
                          .arg(block.join(u'\n')));
    }
    QStringList pairs;
    for (auto i = m_beyond.constBegin(); i != m_beyond.constEnd(); ++i) {
        const char32_t c = i.key();
        pairs << QStringLiteral("<%1> <%2%3>")
                     .arg(hex4(i.value()), hex4(QChar::highSurrogate(c)),
                          hex4(QChar::lowSurrogate(c)));
    }
    std::sort(pairs.begin(), pairs.end());
    for (int first = 0; first < pairs.size(); first += 100) {
        const QStringList block = pairs.mid(first, 100);
        cmap += bytes(QStringLiteral("%1 beginbfchar\n%2\nendbfchar\n")
                          .arg(block.size())
                          .arg(block.join(u'\n')));
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    m_font.replaceKey("/ToUnicode", m_pdf.newStream(cmap));
}
