#pragma once

#include "engines/lineList.h"
#include "identifiers/engine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace recognizer {
struct Recognition;
}

// One recognition as the JSON object `veldra-ocr --json` prints a line of,
// and the program's other outside interfaces answer with: the lines with
// their boxes (the picture's pixels) and confidences, the engine, the time it
// took, whether the picture left the machine, and the failure when there was
// one. The engine and the reader go by their labels; engineId is the
// engine's identifier. The offline readers' lines also carry their `block` in
// reading order and their `cells` (the pieces of the row, each with its text
// and box). Boxes, confidences, blocks and cells an engine does not give are
// null.
namespace recognitionJson {

struct Facts {
    QString file; // the picture's name as the caller gave it; left out when empty
    ids::Engine engine = ids::Engine::offline; // the engine asked (or the one that answered)
    LineList lines;                            // the lines read; empty for a failure
    QString error;                             // why it failed, fit to show; empty for success
    bool started = false;              // an engine was given the picture: seconds and reader count
    double seconds = 0;                // from the picture to the answer
    std::optional<ids::Reader> reader; // the offline engine's reader; left out when none
    bool leftMachine = false;          // the picture went to an online service
};

QJsonArray lines(const LineList& lines);

QJsonObject compose(const Facts& facts);

// The same for an answer of recognizer::recognize(): its cause, too small a
// picture or no text at all are the error.
QJsonObject fromRecognition(const recognizer::Recognition& recognition, const QString& file = {});

} // namespace recognitionJson
