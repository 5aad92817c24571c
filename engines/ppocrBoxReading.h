#pragma once

#include "engines/ppocrReader.h"
#include "engines/ppocrText.h"

#include <QImage>
#include <QVector>

namespace ppocrModel {
struct Model;
}
namespace ppocrNetwork {
class RunControl;
}

// The lines of a picture's detected boxes read: each box cut out level, a
// column turned to lie as a row, the unsure ones tried upside down.
namespace ppocrBoxReading {

// Lines read less surely than this go to the direction classifier, and a
// single line to the detector. Upside-down lines read at 0.56-0.70.
constexpr float sureLine = 0.8f;

// A box this much higher than wide is a line standing on its end.
constexpr double standing = 1.5;

// One reading of a picture, its lines not yet in order.
struct Pass {
    QVector<ppocrText::Line> lines;
    QVector<QImage> standingLines;  // the boxes standing on their ends, as found
    double standingArea = 0;        // their share of all boxes' area
    double tilt = 0;                // the lines' common tilt
    int turnedCharacters = 0;       // of the lines' characters, those read upside down
    int columnCharacters = 0;       // of them, those of columns
    int turnedColumnCharacters = 0; // of those, the ones read upside down
    int pageTurn = 0;               // a page on its side, left unread: the turn that lays its lines
};

// Reads the boxes of `rgb` into `pass`, its recogniser and classifier runs
// counted in `timing`; then the lines read unsurely once more upside down
// where the direction classifier takes them to be, the surer reading of
// each kept. The caller holds the model's lock.
void readBoxes(ppocrModel::Model& m, const QImage& rgb, const QVector<ppocrText::LineBox>& boxes,
               ppocrNetwork::RunControl& control, Pass& pass, ppocrReader::Timing& timing);

} // namespace ppocrBoxReading
