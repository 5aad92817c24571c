#pragma once

#include "engines/lineList.h"

#include <QHash>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <string>

// The invisible text of a searchable PDF: lines set in a font with no
// visible glyphs (Tesseract's own, pdf.ttf, when installed), each character
// mapped back to Unicode, each line stretched to its box. Characters beyond
// the first plane (rare ideographs, emoji) take identifiers of their own, so
// that they too come back as they were.
class PdfTextLayer {
public:
    // The font's objects in `pdf`.
    explicit PdfTextLayer(QPDF& pdf);

    // The font, for a page's resources.
    QPDFObjectHandle font() const { return m_font; }
    static constexpr const char* fontName = "/F0";

    // Content operators that set `lines` (boxes in the pixels of a picture
    // at `dpi`) invisibly on a page `height` points high.
    std::string content(const LineList& lines, double dpi, double height);

    // Maps the identifiers back to Unicode: after the last page's content.
    void finish();

private:
    std::string hexOf(const QString& words);

    QPDF& m_pdf;
    QPDFObjectHandle m_font;
    QHash<char32_t, ushort> m_beyond; // a character beyond the first plane, its identifier
};
