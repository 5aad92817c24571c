#pragma once

#include <QString>
#include <QVector>

// The answer of every OCR engine: recognised lines in the engine's order.
struct LineRecord {
    QString words;
    bool operator==(const LineRecord& other) const { return words == other.words; }
};
using LineList = QVector<LineRecord>;

// One record with empty text: "nothing recognised" (not the same as an empty list).
LineList emptyResult();
// One record "截图范围太小": the picture was too small to send.
LineList tooSmallResult();
// The lines joined with line breaks, as the main window shows them.
QString joinLines(const LineList& lines);
