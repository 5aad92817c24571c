#include "engines/codeReader.h"

#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <string>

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
        QString line;
        for (QChar c : raw) {
            const ushort u = c.unicode();
            const bool steering = (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
            if (c == u'\t')
                line += u' ';
            else if (c.category() != QChar::Other_Control && !steering)
                line += c;
        }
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

} // namespace

LineList read(const QImage& picture) {
    if (picture.isNull())
        return {};
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::Results results = scan(grey);
    if (results.empty()) {
        // Dark themes show codes light on dark, which the reader does not try.
        grey.invertPixels();
        results = scan(grey);
    }
    std::sort(results.begin(), results.end(), [](const ZXing::Result& a, const ZXing::Result& b) {
        const QRect ra = boxOf(a.position()), rb = boxOf(b.position());
        return std::make_pair(ra.top(), ra.left()) < std::make_pair(rb.top(), rb.left());
    });
    LineList lines;
    for (const ZXing::Result& result : results) {
        if (!result.isValid())
            continue;
        const QRect box = boxOf(result.position());
        for (const QString& text : printableLines(result.text()))
            lines.append(LineRecord{text, box, 1.0, true});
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
