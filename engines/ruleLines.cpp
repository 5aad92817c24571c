/*
 * Paints long thin lines of ink over in the picture's background grey and leaves other ink as it
 * is. Two tables drive it, holding for each ink pixel the length of the run through it across and
 * down: long one way and thin the other makes a rule. From these first rules erased() finds the
 * short sides hanging between them, then the pixels where they meet, so the passes depend on their
 * order. Painting comes last, on the result alone.
 */
#include "engines/ruleLines.h"

#include "engines/greyInk.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ruleLines {

namespace {

// For every pixel, the length of the run of ink through it along x (across)
// or y (down); 0 off the ink.
std::vector<int> runs(const std::vector<bool>& ink, int width, int height, bool down) {
    std::vector<int> length(ink.size(), 0);
    const int lines = down ? width : height;
    const int along = down ? height : width;
    const auto at = [&](int line, int i) { return down ? i * width + line : line * width + i; };
    for (int line = 0; line < lines; ++line)
        for (int i = 0; i < along;) {
            if (!ink[at(line, i)]) {
                ++i;
                continue;
            }
            int end = i;
            while (end < along && ink[at(line, end)])
                ++end;
            // Each pixel gets the whole run's length, so erased() can judge it without walking to
            // its neighbours.
            for (int k = i; k < end; ++k)
                length[at(line, k)] = end - i;
            i = end;
        }
    return length;
}

} // namespace

QImage erased(const QImage& grey, int textHeight) {
    if (textHeight <= 0 || grey.isNull())
        return grey;
    const int width = grey.width();
    const int height = grey.height();
    const int background = greyInk::background(grey);
    std::vector<bool> ink(size_t(width) * height);
    // The difference counts both ways, so light lines on a dark ground are ink too. On a
    // background of 255, 222 is ink and 223 is not.
    for (int y = 0; y < height; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < width; ++x)
            ink[size_t(y) * width + x] = std::abs(int(row[x]) - background) > ruleContrast;
    }
    const std::vector<int> across = runs(ink, width, height, false);
    const std::vector<int> down = runs(ink, width, height, true);
    // A text height of 20 gives rules at least 60 long and at most 5 thick; at 6 the floors of 24
    // and 3 hold.
    const int least = std::max(24, int(longest * textHeight));
    const int thick = std::max(3, textHeight / 4);
    std::vector<bool> rule(ink.size(), false);
    bool any = false;
    for (size_t i = 0; i < ink.size(); ++i)
        if ((across[i] >= least && down[i] <= thick) || (down[i] >= least && across[i] <= thick)) {
            rule[i] = true;
            any = true;
        }
    // Sides and corners both need a rule to touch, so without one there is nothing more to find.
    if (!any)
        return grey;
    // A box's short sides: thin runs down whose both ends meet a rule.
    const auto ruleAt = [&](int x, int y) {
        // One pixel of slack sideways lets a side meet a rule's end diagonally. Rows outside the
        // picture hold no rule, so a run cut off by the edge is no side.
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = x + dx;
            if (cx >= 0 && cx < width && y >= 0 && y < height && rule[size_t(y) * width + cx])
                return true;
        }
        return false;
    };
    // Kept apart from the rules during the scan, so that a side just found cannot serve as an end
    // for the next column's run.
    std::vector<bool> side(ink.size(), false);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height;) {
            const size_t i = size_t(y) * width + x;
            if (!ink[i] || rule[i] || across[i] > thick) {
                ++y;
                continue;
            }
            int end = y;
            while (end < height && ink[size_t(end) * width + x] && !rule[size_t(end) * width + x] &&
                   across[size_t(end) * width + x] <= thick)
                ++end;
            // A stem standing on an underline meets a rule at one end only and stays.
            if (ruleAt(x, y - 1) && ruleAt(x, end))
                for (int k = y; k < end; ++k)
                    side[size_t(k) * width + x] = true;
            y = end;
        }
    for (size_t i = 0; i < ink.size(); ++i)
        rule[i] = rule[i] || side[i];
    // Where rules cross or a box's sides meet, the pixel lies on a long run
    // but not a thin one: it has rule beside it across and down, which a
    // filled area has not.
    const auto isRule = [&](int x, int y) {
        return x >= 0 && x < width && y >= 0 && y < height && rule[size_t(y) * width + x];
    };
    // Also kept apart: a corner marked as a rule at once could make its neighbour one and spread
    // through a filled area.
    std::vector<bool> corner(ink.size(), false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            if (ink[i] && !rule[i] && (across[i] >= least || down[i] >= least) &&
                (isRule(x - 1, y) || isRule(x + 1, y)) && (isRule(x, y - 1) || isRule(x, y + 1)))
                corner[i] = true;
        }
    // The converted image may share its pixels with `grey`; scanLine() detaches it, so the
    // caller's picture is not painted on.
    QImage out = grey.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            if (rule[i] || corner[i])
                row[x] = uchar(background);
        }
    }
    return out;
}

} // namespace ruleLines
