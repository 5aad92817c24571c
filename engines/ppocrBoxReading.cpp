#include "engines/ppocrBoxReading.h"

#include "engines/ppocrDirection.h"
#include "engines/ppocrModel.h"
#include "engines/ppocrNetwork.h"
#include "engines/ppocrRecognition.h"
#include "engines/readerPicture.h"
#include "engines/verticalText.h"

#include <QColor>
#include <QTransform>

#include <algorithm>

namespace ppocrBoxReading {

namespace {

using ppocrModel::Model;
using ppocrNetwork::RunControl;
using ppocrRecognition::BoxReading;
using ppocrRecognition::dropScore;

// Boxes the recogniser cannot read are kept, for a reader of another script,
// when they are at least this high and this many heights long.
constexpr int unreadHeight = 8;
constexpr double unreadCells = 2;

// Whether a box the recogniser could not read is shaped like a line of text
// (several characters long, in a row or a column) rather than an icon or a speck.
bool mayBeText(const QRect& box, bool vertical) {
    const QSize along = vertical ? box.size().transposed() : box.size();
    return along.height() >= unreadHeight && along.width() >= unreadCells * along.height();
}

QImage turned(const QImage& picture, int degrees) {
    return picture.transformed(
        QImage::trueMatrix(QTransform().rotate(degrees), picture.width(), picture.height()));
}

} // namespace

void readBoxes(Model& m, const QImage& rgb, const QVector<ppocrText::LineBox>& boxes,
               RunControl& control, Pass& pass, ppocrReader::Timing& timing) {
    const QColor background = readerPicture::edgeColour(rgb);
    QVector<QImage> found;
    QVector<QImage> images;
    QVector<bool> column;
    for (const ppocrText::LineBox& box : boxes) {
        found.append(ppocrRecognition::lineImage(rgb, box, background));
        // A column is read turned a quarter anticlockwise to lie as a row,
        // as PaddleOCR turns tall crops: Chinese columns read at 2 % CER so,
        // at 40 % turned clockwise.
        column.append(box.angle == 0 && verticalText::isColumn(box.bounds()));
        images.append(column.back() ? turned(found.back(), 270) : found.back());
    }
    QVector<BoxReading> readings = ppocrRecognition::read(m, images, control, &timing.reread);

    QVector<bool> upsideDown(readings.size(), false);
    // Reads the lines `which` upside down and keeps the surer reading of each.
    const auto flipWhereBetter = [&](const QVector<int>& which) {
        QVector<QImage> flipped;
        for (const int i : which)
            flipped.append(turned(images[i], 180));
        const QVector<BoxReading> again =
            ppocrRecognition::read(m, flipped, control, &timing.reread);
        for (int k = 0; k < which.size(); ++k)
            if (again[k].confidence > readings[which[k]].confidence) {
                readings[which[k]] = again[k];
                upsideDown[which[k]] = true;
            }
    };
    QVector<int> unsure;
    QVector<QImage> unsureImages;
    for (int i = 0; i < readings.size(); ++i)
        if (readings[i].confidence < sureLine) {
            unsure.append(i);
            unsureImages.append(images[i]);
        }
    if (!unsure.isEmpty()) {
        const QVector<float> p = ppocrDirection::upsideDown(m, unsureImages, control);
        timing.classified += int(unsure.size());
        // Where most of them are upside down the picture is, and the
        // classifier's doubt about the others counts for less.
        const auto sure = std::count_if(
            p.cbegin(), p.cend(), [](float v) { return v >= ppocrDirection::upsideDownFrom; });
        const float from = 2 * sure > p.size() ? 0.5f : ppocrDirection::upsideDownFrom;
        QVector<int> flip;
        for (int k = 0; k < unsure.size(); ++k)
            if (p[k] >= from)
                flip.append(unsure[k]);
        flipWhereBetter(flip);
    }
    // In a picture read mostly upside down, every other line is tried upside
    // down too: one of Latin text can read as sure garbage, or as a letter.
    int characters = 0;
    int flippedCharacters = 0;
    QVector<int> rest;
    for (int i = 0; i < readings.size(); ++i) {
        characters += int(readings[i].text.size());
        if (upsideDown[i])
            flippedCharacters += int(readings[i].text.size());
        else
            rest.append(i);
    }
    if (2 * flippedCharacters > characters)
        flipWhereBetter(rest);

    double area = 0;
    double standingArea = 0;
    for (int i = 0; i < boxes.size(); ++i) {
        const QRect bounds = boxes[i].bounds() & rgb.rect();
        area += double(bounds.width()) * bounds.height();
        if (bounds.height() > standing * bounds.width()) {
            standingArea += double(bounds.width()) * bounds.height();
            pass.standingLines.append(found[i]);
        }
        const BoxReading& r = readings[i];
        ppocrText::Line line{bounds, r.text, r.confidence};
        line.vertical = column[i];
        if (r.text.isEmpty() || r.confidence < dropScore) {
            if (mayBeText(bounds, line.vertical)) {
                line.text.clear();
                line.unread = true;
                pass.lines.append(line);
            }
            continue;
        }
        if (line.vertical && !upsideDown[i])
            line.text = verticalText::columnPunctuation(line.text);
        pass.lines.append(line);
        // Only a sure reading says the line was upside down: a script the
        // recogniser does not know reads as unsure garbage either way up.
        if (upsideDown[i] && r.confidence >= sureLine)
            pass.turnedCharacters += int(r.text.size());
        if (line.vertical) {
            pass.columnCharacters += int(r.text.size());
            pass.turnedColumnCharacters +=
                upsideDown[i] && r.confidence >= sureLine ? int(r.text.size()) : 0;
        }
    }
    pass.standingArea = area > 0 ? standingArea / area : 0;
}

} // namespace ppocrBoxReading
