#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

namespace testSupport {

// A QR code (or a barcode, 60 px high) drawn by the reader's own writer with
// `module` pixels a module, black on white, without a quiet zone. Tests that
// use it link ZXing::ZXing.
inline QImage codePicture(const QString& text, int module = 4,
                          ZXing::BarcodeFormat format = ZXing::BarcodeFormat::QRCode) {
    const bool linear = format != ZXing::BarcodeFormat::QRCode;
    ZXing::MultiFormatWriter writer(format);
    writer.setMargin(0).setEccLevel(8);
    if (!linear)
        writer.setEncoding(ZXing::CharacterSet::UTF8);
    const ZXing::BitMatrix m = writer.encode(text.toStdWString(), 0, linear ? 1 : 0);
    QImage out(m.width() * module, linear ? 60 : m.height() * module, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    for (int y = 0; y < (linear ? 1 : m.height()); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (m.get(x, y))
                p.fillRect(x * module, y * module, module, linear ? out.height() : module,
                           Qt::black);
    return out;
}

} // namespace testSupport
