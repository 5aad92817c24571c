#include "batch/inkCoverage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace inkCoverage {

namespace {

// A pixel is ink when its grey lies this far from the paper's.
constexpr int inkContrast = 80;

struct Ink {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> mask; // 1 ink, 0 paper
};

Ink inkOf(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    Ink ink;
    ink.width = grey.width();
    ink.height = grey.height();
    // The paper is the commonest grey: white mostly, the tint of a scan or
    // a dark theme's ground otherwise.
    std::array<long, 256> histogram{};
    for (int y = 0; y < ink.height; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < ink.width; ++x)
            ++histogram[row[x]];
    }
    const int paper = int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
    ink.mask.assign(size_t(ink.width) * size_t(ink.height), 0);
    for (int y = 0; y < ink.height; ++y) {
        const uchar* row = grey.constScanLine(y);
        std::uint8_t* out = ink.mask.data() + size_t(y) * size_t(ink.width);
        for (int x = 0; x < ink.width; ++x)
            out[x] = std::abs(int(row[x]) - paper) > inkContrast ? 1 : 0;
    }
    return ink;
}

// Clears the runs of ink at least `longest` long, along rows (`step` 1) or
// columns (`step` the width), in `kept` (the ink both passes leave).
void clearRuns(const Ink& ink, std::vector<std::uint8_t>& kept, int lines, int length,
               size_t lineStep, size_t step, int longest) {
    for (int line = 0; line < lines; ++line) {
        const size_t start = size_t(line) * lineStep;
        int run = 0;
        for (int i = 0; i <= length; ++i) {
            const bool on = i < length && ink.mask[start + size_t(i) * step];
            if (on) {
                ++run;
                continue;
            }
            if (run >= longest)
                for (int j = i - run; j < i; ++j)
                    kept[start + size_t(j) * step] = 0;
            run = 0;
        }
    }
}

struct Count {
    long ink = 0;
    long uncovered = 0;
};

Count count(const QImage& picture, const QVector<QRectF>& boxes, double dpi) {
    const Ink ink = inkOf(picture);
    std::vector<std::uint8_t> text = ink.mask;
    // A quarter of an inch: longer than any stroke of body text.
    const int longest = std::max(8, int(dpi / 4));
    clearRuns(ink, text, ink.height, ink.width, size_t(ink.width), 1, longest);
    clearRuns(ink, text, ink.width, ink.height, 1, size_t(ink.width), longest);

    // Glyphs reach a little past their boxes (accents, antialiasing).
    std::vector<std::uint8_t> covered(text.size(), 0);
    const QRect page(0, 0, ink.width, ink.height);
    for (const QRectF& box : boxes) {
        const double pad = 2 + box.height() * 0.15;
        const QRect r = box.adjusted(-pad, -pad, pad, pad).toAlignedRect() & page;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(covered.begin() + long(y) * ink.width + r.left(), r.width(), 1);
    }
    Count c;
    for (size_t i = 0; i < text.size(); ++i) {
        c.ink += text[i];
        c.uncovered += text[i] & (covered[i] ^ 1);
    }
    return c;
}

} // namespace

bool covers(const QImage& picture, const QVector<QRectF>& boxes, double dpi) {
    const Count c = count(picture, boxes, dpi);
    // A 10-point character at 200 dpi holds some 150 pixels of ink.
    const double character = 150.0 * (dpi / 200.0) * (dpi / 200.0);
    return c.uncovered <= c.ink / 10 || c.uncovered < 4 * character;
}

} // namespace inkCoverage
