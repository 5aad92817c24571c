/*
 * Finds the longest distance between neighbouring line-break positions reported by Qt.
 */
#include "core/unbrokenRuns.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace unbrokenRuns {

int longest(const QString& text) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    int longest = 0;
    int last = 0;
    // The end of the text is a boundary too, so the last run is counted before -1 ends the loop.
    for (int at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        longest = std::max(longest, at - last);
        last = at;
    }
    return longest;
}

// The cheap size test spares short texts the scan.
bool hasLong(const QString& text) {
    return text.size() >= limit && longest(text) >= limit;
}

} // namespace unbrokenRuns
