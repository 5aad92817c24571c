#include "engines/codeReader.h"

#include "core/safeText.h"

#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace codeReader {

namespace {

// Codabar, ITF and the DataBar kinds are left out: their loose structure
// makes them turn up in plain text and rules.
constexpr ZXing::BarcodeFormats formats =
    ZXing::BarcodeFormat::MatrixCodes | ZXing::BarcodeFormat::Code39 |
    ZXing::BarcodeFormat::Code93 | ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::EAN8 |
    ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::UPCE;

QRect boxOf(const ZXing::Position& p) {
    int left = p[0].x, right = p[0].x, top = p[0].y, bottom = p[0].y;
    for (const ZXing::PointI& corner : p) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The code's text as lines a screen can show, without what could steer a
// terminal or reorder what the user sees.
QStringList printableLines(const std::string& utf8) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines;
    for (const QString& raw : QString::fromStdString(utf8).split(breaks)) {
        const QString line = safeText::shown(raw).replace(u'\t', u' ');
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

ZXing::Results scan(const QImage& grey) {
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(formats).setTryHarder(true).setTryRotate(true);
    return ZXing::ReadBarcodes(view, hints);
}

struct Code {
    std::string text;
    QRect box; // in the picture's own pixels
};

// Paints `box` (with a margin) white, so the reader looks past that code.
void blank(QImage& grey, const QRect& box) {
    const QRect r = box.adjusted(-2, -2, 2, 2).intersected(grey.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memset(grey.scanLine(y) + r.left(), 0xff, size_t(r.width()));
}

bool alreadyFound(const std::vector<Code>& codes, const QRect& box) {
    return std::any_of(codes.begin(), codes.end(),
                       [&](const Code& c) { return c.box.intersects(box); });
}

// Every code in `grey` (the picture enlarged `scale` times), added to
// `codes`. The reader stops after the first few symbols of a crowded
// picture, so each code found is blanked and the picture read again.
void scanAll(QImage grey, int scale, std::vector<Code>& codes) {
    constexpr int mostRounds = 64;
    for (int round = 0; round < mostRounds; ++round) {
        bool any = false;
        for (const ZXing::Result& result : scan(grey)) {
            if (!result.isValid())
                continue;
            const QRect seen = boxOf(result.position());
            const QRect box(seen.topLeft() / scale, seen.size() / scale);
            blank(grey, seen);
            if (alreadyFound(codes, box))
                continue; // a barcode's box is a line: the next round may see it again
            codes.push_back({result.text(), box});
            any = true;
        }
        if (!any)
            return;
    }
}

// Codes with modules of one or two pixels are read at twice the size; a
// picture larger than this is left at its own.
constexpr qint64 largestEnlarged = 1600 * 1200;

} // namespace

LineList read(const QImage& picture) {
    if (picture.isNull())
        return {};
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<Code> codes;
    scanAll(grey, 1, codes);
    if (codes.empty()) {
        // Dark themes show codes light on dark, which the reader does not try.
        grey.invertPixels();
        scanAll(grey, 1, codes);
        grey.invertPixels();
    }
    if (qint64(grey.width()) * grey.height() <= largestEnlarged) {
        for (const Code& c : codes) // what was read stays read
            blank(grey, c.box);
        scanAll(grey.scaled(grey.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation), 2,
                codes);
    }
    std::sort(codes.begin(), codes.end(), [](const Code& a, const Code& b) {
        return std::make_pair(a.box.top(), a.box.left()) <
               std::make_pair(b.box.top(), b.box.left());
    });
    LineList lines;
    for (const Code& code : codes) {
        for (const QString& text : printableLines(code.text))
            lines.append(LineRecord{text, code.box, 1.0, true});
    }
    return lines;
}

LineList withCodes(const LineList& codes, const LineList& text) {
    if (codes.isEmpty())
        return text;
    LineList out = codes;
    if (text == emptyResult())
        return out;
    for (const LineRecord& line : text) {
        bool insideCode = false;
        for (const LineRecord& code : codes) {
            const QRect common = line.box.intersected(code.box);
            const qint64 area = qint64(line.box.width()) * line.box.height();
            insideCode =
                insideCode || (area > 0 && 2 * qint64(common.width()) * common.height() > area);
        }
        if (!insideCode)
            out.append(line);
    }
    return out;
}

int codeCount(const LineList& lines) {
    QSet<QString> boxes;
    for (const LineRecord& line : lines) {
        if (line.fromCode) {
            const QRect& b = line.box;
            boxes.insert(
                QStringLiteral("%1 %2 %3 %4").arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height()));
        }
    }
    return int(boxes.size());
}

} // namespace codeReader
