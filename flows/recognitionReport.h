#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>

// What one finished recognition gave, for those who keep or announce it
// (history, notifications). A cancelled capture gives no report.
struct RecognitionReport {
    QString text; // the recognised lines, joined; empty on failure
    int lines = 0;
    bool copied = false; // the text went to the clipboard
    QString engine;      // the label of the engine that answered, as the history shows it
    QString language;    // the recognition language's label
    QImage picture;      // the recognised region; may be null
    QString failure;     // why nothing was recognised; empty on success
    QJsonObject json;    // the recognition as `veldra-ocr --json` prints it
};
