/*
 * Puts recognised lines in reading order, rows and columns mixed. ordered() picks the frame to
 * judge them in: it turns the boxes when the picture reads turned, lets inOrder() sort them there,
 * and has turnBack() undo the turn. inOrder() takes rows and columns apart, joins each column's
 * pieces into one line and sets the bands of columns before or after the rows.
 */
#include "engines/ppocrLineOrder.h"

#include "engines/verticalText.h"

#include <QHash>
#include <QImage>

#include <algorithm>

namespace ppocrLineOrder {

void turnBack(QVector<ppocrText::Line>& lines, const QTransform& back, const QRect& picture) {
    for (ppocrText::Line& line : lines) {
        line.box = back.mapRect(line.box) & picture;
        for (TextCell& cell : line.cells)
            cell.box = back.mapRect(cell.box) & picture;
    }
}

QVector<ppocrText::Line> inOrder(const QVector<ppocrText::Line>& lines, double tilt) {
    QVector<ppocrText::Line> rows;
    QVector<ppocrText::Line> columns;
    // Unread and empty lines end here: they go into neither list and so are not in the result.
    for (const ppocrText::Line& line : lines)
        if (!line.unread && !line.text.isEmpty())
            (line.vertical ? columns : rows).append(line);
    if (columns.isEmpty())
        return ppocrText::inReadingOrder(std::move(rows), tilt);
    QVector<QRect> columnBoxes;
    for (const ppocrText::Line& column : columns)
        columnBoxes.append(column.box);
    // A character or two the detector found apart from its column.
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        // Judged against the columns as first found, since columnBoxes does not grow in this loop.
        // It runs backwards so that remove() shifts only rows already judged.
        if (verticalText::belongsToColumn(rows[i].box, columnBoxes)) {
            columns.append(rows[i]);
            rows.remove(i);
        }
    }
    // Rebuilt with the moved rows, because the bands' pieces are used below as indices into
    // columns.
    columnBoxes.clear();
    for (const ppocrText::Line& column : columns)
        columnBoxes.append(column.box);
    rows = ppocrText::inReadingOrder(std::move(rows), tilt);
    QVector<QRect> rowBoxes;
    for (const ppocrText::Line& row : rows)
        rowBoxes.append(row.box);
    const QVector<verticalText::Band> bands = verticalText::bands(columnBoxes);
    const QVector<bool> first = verticalText::readFirst(bands, rowBoxes);
    QVector<ppocrText::Line> out;
    // Bands flagged to be read first, then the rows, then the other bands.
    for (const bool before : {true, false}) {
        for (int b = 0; b < bands.size(); ++b) {
            if (first[b] != before)
                continue;
            for (const QVector<int>& pieces : bands[b].columns) {
                ppocrText::Line column;
                column.vertical = true;
                double sureness = 0;
                for (const int i : pieces) {
                    column.text += columns[i].text;
                    column.box |= columns[i].box;
                    // Weighted by length: 3 characters at 0.9 and 1 at 0.5 give 3.2 / 4 = 0.8.
                    sureness += double(columns[i].confidence) * columns[i].text.size();
                }
                column.confidence = float(sureness / std::max(1, int(column.text.size())));
                column.cells = {{column.text, column.box}};
                column.block = -2 - b; // each band a block of its own
                out.append(column);
            }
        }
        if (before)
            out += rows;
    }
    // Blocks numbered again in the order they are read.
    QHash<int, int> number;
    for (ppocrText::Line& line : out) {
        // The map's size before the insert is the next free number: blocks -2, 5, 5, -3 become 0,
        // 1, 1, 2.
        if (!number.contains(line.block))
            number.insert(line.block, int(number.size()));
        line.block = number.value(line.block);
    }
    return out;
}

QVector<ppocrText::Line> ordered(ppocrBoxReading::Pass pass, const QSize& picture, int degrees) {
    // Columns mostly read upside down are the lines of a picture turned a
    // quarter anticlockwise: they are ordered as rows of it turned upright.
    if (degrees == 0 && 2 * pass.turnedColumnCharacters > pass.columnCharacters) {
        // With no line vertical, inOrder() takes its rows-only path; the call with 90 cannot come
        // back into this branch.
        for (ppocrText::Line& line : pass.lines)
            line.vertical = false;
        pass.columnCharacters = 0;
        pass.turnedColumnCharacters = 0;
        return ordered(std::move(pass), picture, 90);
    }
    if (degrees == 0)
        return inOrder(pass.lines, pass.tilt);
    // trueMatrix() adds the shift that puts the turned picture's corner at 0, 0: a picture of 100
    // x 50 turned by 90 fills 50 x 100, and the inverse lands in the picture's own pixels.
    const QTransform turn =
        QImage::trueMatrix(QTransform().rotate(degrees), picture.width(), picture.height());
    for (ppocrText::Line& line : pass.lines)
        line.box = turn.mapRect(line.box);
    QVector<ppocrText::Line> lines = inOrder(pass.lines, pass.tilt);
    turnBack(lines, turn.inverted(), QRect(QPoint(0, 0), picture));
    return lines;
}

} // namespace ppocrLineOrder
