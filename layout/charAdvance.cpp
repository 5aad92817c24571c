#include "layout/charAdvance.h"

#include "core/textColumns.h"

#include <algorithm>
#include <cmath>

namespace charAdvance {

namespace {

double median(QVector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

Measure of(const QVector<TextCell>& cells, bool code) {
    QVector<double> n, w, perCell;
    int wideCells = 0, allCells = 0;
    for (const TextCell& cell : cells) {
        const QString text = cell.text.trimmed();
        const int c = textColumns::columns(text);
        wideCells += 2 * (c - int(text.toUcs4().size())); // a wide character takes two
        allCells += c;
        if (c > 0 && cell.box.width() > 0)
            perCell << double(cell.box.width()) / c;
        if (c >= leastCells) {
            n << c;
            w << cell.box.width();
        }
    }
    Measure out;
    if (perCell.isEmpty())
        return out;
    out.advance = median(perCell);
    if (n.size() < std::min(fitPieces, codePieces) || 2 * wideCells >= allCells)
        return out;
    QVector<double> slopes;
    for (int i = 0; i < n.size(); ++i)
        for (int j = i + 1; j < n.size(); ++j)
            if (std::abs(n[i] - n[j]) >= 2)
                slopes << (w[j] - w[i]) / (n[j] - n[i]);
    if (slopes.isEmpty())
        return out; // pieces all of one length show no step
    const double advance = median(slopes);
    if (advance <= 0)
        return out;
    QVector<double> margins;
    for (int i = 0; i < n.size(); ++i)
        margins << w[i] - advance * n[i];
    const double margin = median(margins);
    QVector<double> strays;
    for (int i = 0; i < n.size(); ++i)
        strays << std::abs(w[i] - advance * n[i] - margin) / advance;
    const double stray = median(strays);
    if ((n.size() >= fitPieces && stray <= fitStray) ||
        (code && n.size() >= codePieces && stray <= codeStray)) {
        // The step itself from the long pieces, whose width a misread
        // length or the margin moves least.
        QVector<double> longPieces;
        for (int i = 0; i < n.size(); ++i)
            if (n[i] >= longPiece)
                longPieces << w[i] / n[i];
        out.advance = longPieces.isEmpty() ? advance : median(longPieces);
        out.monospaced = true;
    }
    return out;
}

} // namespace charAdvance
