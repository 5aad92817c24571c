#pragma once

#include <QRect>
#include <QString>
#include <QVector>

#include <utility>

// The answer of every OCR engine: recognised lines in the engine's order.
struct LineRecord {
    explicit LineRecord(QString text = {}, QRect where = {}, double sureness = -1,
                        bool code = false)
        : words(std::move(text))
        , box(where)
        , confidence(sureness)
        , fromCode(code) {}

    QString words;
    // Where the line lies, in the picture's pixels; null when the engine does not say.
    QRect box;
    // From 0 to 1; negative when the engine gives none.
    double confidence;
    // Read from a QR code or barcode, not from text.
    bool fromCode;
    bool operator==(const LineRecord& other) const { return words == other.words; }
};
using LineList = QVector<LineRecord>;

// One record with empty text: "nothing recognised" (not the same as an empty list).
LineList emptyResult();
// One record "截图范围太小": the picture was too small to send.
LineList tooSmallResult();
// The lines joined with line breaks, as the main window shows them.
QString joinLines(const LineList& lines);
