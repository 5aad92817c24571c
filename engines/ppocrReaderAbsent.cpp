// The PP-OCR reader of a build made without ONNX Runtime: never available.
#include "engines/ppocrReader.h"

#include <QImage>

namespace ppocrReader {

// Qt converts to and from std::string as UTF-8, so the Chinese text passes through what() and back
// unchanged in message().
Unavailable::Unavailable(const QString& message)
    : std::runtime_error(message.toStdString()) {}

QString Unavailable::message() const {
    return QString::fromStdString(what());
}

QString modelFolder() {
    return QString();
}

void load() {
    throw Unavailable(QStringLiteral("此版本构建时未带 PP-OCR 识别，离线OCR 改用 Tesseract 识别"));
}

bool isLoaded() {
    return false;
}

// A null picture is refused before load(), keeping the two exceptions apart as the header
// promises. Since load() throws every time, the return only satisfies the signature.
QVector<ppocrText::Line> readLines(const QImage& picture) {
    if (picture.isNull())
        throw std::invalid_argument("empty picture");
    load();
    return {};
}

QVector<ppocrText::Line> read(const QImage& picture, const Reread&, const UprightTurn&) {
    return readLines(picture);
}

Timing lastTiming() {
    return {};
}

} // namespace ppocrReader
