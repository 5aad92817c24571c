#include "layout/charAdvance.h"

#include "core/textColumns.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace charAdvance {

namespace {

double median(QVector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Monospaced pieces start on whole cells from the leftmost one: the advance
// near `guess` that puts their left edges nearest whole cells. Boxes of ink
// (Tesseract's) lose a side bearing per piece and PP-OCR's gain a margin,
// either of which moves a width-based guess a few per cent off, a column in
// the thirties.
double aligned(const QVector<TextCell>& cells, double guess) {
    int origin = INT_MAX;
    for (const TextCell& cell : cells)
        origin = std::min(origin, cell.box.left());
    QVector<int> offsets;
    for (const TextCell& cell : cells)
        if (cell.box.left() > origin && !offsets.contains(cell.box.left() - origin))
            offsets << cell.box.left() - origin;
    if (offsets.size() < 2)
        return guess;
    const auto cost = [&](double advance) {
        double off = 0;
        for (int o : offsets)
            off += std::abs(o / advance - std::round(o / advance));
        // Between fits alike, the one nearer the guess.
        return off / double(offsets.size()) + 0.5 * std::abs(advance - guess) / guess;
    };
    double best = guess;
    for (int step = -alignSteps; step <= alignSteps; ++step) {
        const double advance = guess * (1 + alignReach * step / alignSteps);
        if (cost(advance) < cost(best))
            best = advance;
    }
    return best;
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
        out.advance = aligned(cells, longPieces.isEmpty() ? advance : median(longPieces));
        out.monospaced = true;
    }
    return out;
}

} // namespace charAdvance
