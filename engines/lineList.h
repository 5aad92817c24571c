#pragma once

#include <QRect>
#include <QString>
#include <QVector>

#include <utility>

// One piece of a line as an offline reader found it, apart from its
// neighbours in the row: a table's cell, a label or its value.
struct TextCell {
    QString text;
    QRect box; // in the picture's pixels
    bool operator==(const TextCell& other) const { return text == other.text && box == other.box; }
};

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
    // The offline readers' layout: the block of the reading order the line
    // belongs to (0, 1, … in reading order; -1 when the engine does not say),
    // and the line's pieces left to right (empty when the engine does not say).
    int block = -1;
    QVector<TextCell> cells;
    bool operator==(const LineRecord& other) const { return words == other.words; }
};
using LineList = QVector<LineRecord>;

// One record with empty text: "nothing recognised" (not the same as an empty list).
LineList emptyResult();
// One record "截图范围太小": the picture was too small to send.
LineList tooSmallResult();
// The lines joined with line breaks, as the main window shows them.
QString joinLines(const LineList& lines);
