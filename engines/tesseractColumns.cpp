/*
 * Reads a mixed page in two ways and merges the results into one list. The column boxes are
 * painted out and what remains goes to the row reader; the boxes themselves are then cropped from
 * the unpainted page for the column reader. Bands placed before the rows, the rows, and the
 * remaining bands are appended in that order, and only then are the blocks renumbered.
 */
#include "engines/tesseractColumns.h"

#include "engines/readerPicture.h"
#include "engines/verticalText.h"

#include <QHash>
#include <QImage>
#include <QPainter>

namespace tesseractColumns {

LineList read(const QImage& page, const QVector<QRect>& columns, const Reader& column,
              const Reader& rows) {
    const QImage opaque = readerPicture::opaque(page);
    QImage rest = opaque.convertToFormat(QImage::Format_RGB32);
    {
        // The painter's scope ends before `rest` is read, which finishes the painting.
        QPainter painter(&rest);
        for (const QRect& box : columns)
            painter.fillRect(box, readerPicture::edgeColour(opaque));
    }
    const LineList rowLines = readerPicture::hasInk(rest) ? rows(rest) : LineList{};
    QVector<QRect> rowBoxes;
    for (const LineRecord& line : rowLines)
        rowBoxes.append(line.box);

    const QVector<verticalText::Band> bands = verticalText::bands(columns);
    const QVector<bool> first = verticalText::readFirst(bands, rowBoxes);
    LineList out;
    for (const bool before : {true, false}) {
        for (int b = 0; b < bands.size(); ++b) {
            if (first[b] != before)
                continue;
            for (const QVector<int>& pieces : bands[b].columns) {
                // A column found in pieces is one line, its pieces top to bottom.
                QString text;
                QRect whole;
                double sureness = 0;
                for (const int i : pieces) {
                    // Clipped to the page, since copy() would fill any part outside it with blank
                    // pixels.
                    const QRect box = columns[i] & opaque.rect();
                    whole |= box;
                    for (const LineRecord& piece : column(opaque.copy(box))) {
                        text += piece.words;
                        // Weighted by length: 4 characters at 0.9 and 2 at 0.6 give 4.8 / 6 = 0.8
                        // for the column.
                        sureness += piece.confidence * piece.words.size();
                    }
                }
                if (text.trimmed().isEmpty())
                    continue;
                LineRecord line(text, whole, sureness / text.size());
                line.cells = {{text, whole}};
                // Negative, to stay clear of row blocks counted from 0: band 0 takes -2, band 1
                // takes -3.
                line.block = -2 - b; // each band a block of its own
                out.append(line);
            }
        }
        if (before)
            out += rowLines;
    }
    // Blocks numbered again in the order they are read.
    QHash<int, int> number;
    // Numbers follow first appearance: blocks -3, 0, 1, -2 become 0, 1, 2, 3.
    for (LineRecord& line : out) {
        if (!number.contains(line.block))
            number.insert(line.block, int(number.size()));
        line.block = number.value(line.block);
    }
    return out;
}

} // namespace tesseractColumns
