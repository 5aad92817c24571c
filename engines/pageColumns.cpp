#include "engines/pageColumns.h"

#include "engines/greyInk.h"

#include <QImage>

#include <algorithm>
#include <vector>

namespace pageColumns {

namespace {

struct Page {
    std::vector<bool> ink;
    int width = 0;
    bool at(int x, int y) const { return ink[size_t(y) * width + x]; }
};

// The runs of `area` along x (or y) that hold ink, apart where at least
// `gap` blank lines part them; trimmed to their ink.
QVector<QRect> runsIn(const Page& page, const QRect& area, bool alongX, int gap) {
    const int first = alongX ? area.left() : area.top();
    const int last = alongX ? area.right() : area.bottom();
    std::vector<bool> inked(size_t(last - first + 1), false);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (page.at(x, y))
                inked[size_t((alongX ? x : y) - first)] = true;
    QVector<QRect> out;
    int start = -1;
    int end = -1;
    int blank = 0;
    const auto close = [&] {
        if (start < 0)
            return;
        out << (alongX
                    ? QRect(QPoint(first + start, area.top()), QPoint(first + end, area.bottom()))
                    : QRect(QPoint(area.left(), first + start), QPoint(area.right(), first + end)));
    };
    for (int i = 0; i <= last - first; ++i) {
        if (!inked[size_t(i)]) {
            ++blank;
            continue;
        }
        if (start >= 0 && blank >= gap) {
            close();
            start = -1;
        }
        if (start < 0)
            start = i;
        end = i;
        blank = 0;
    }
    close();
    return out;
}

// Whether the lines of two parts side by side line up: four in five lines of
// the one with fewer have a line of the other across their middle. Tesseract
// reads rows that line up right (a table, a dialog, aligned columns, a
// comment after code); lines at heights of their own it mixes.
bool lineUp(const Page& page, const QRect& a, const QRect& b) {
    const QVector<QRect> left = runsIn(page, a, false, 1);
    const QVector<QRect> right = runsIn(page, b, false, 1);
    const QVector<QRect>& fewer = left.size() <= right.size() ? left : right;
    const QVector<QRect>& more = left.size() <= right.size() ? right : left;
    int matched = 0;
    for (const QRect& line : fewer) {
        const int middle = line.center().y();
        matched += std::any_of(more.begin(), more.end(),
                               [middle](const QRect& other) {
                                   return other.top() <= middle && middle <= other.bottom();
                               })
                       ? 1
                       : 0;
    }
    return 5 * matched >= 4 * fewer.size();
}

// `area` cut into its columns and bands; `sideBySide` set where columns
// whose lines do not line up were found.
QVector<QRect> split(const Page& page, const QRect& area, int gutter, int band, bool& sideBySide) {
    QVector<QRect> columns;
    for (const QRect& column : runsIn(page, area, true, gutter)) {
        if (!columns.isEmpty() && lineUp(page, columns.last(), column))
            columns.last() |= column;
        else
            columns << column;
    }
    if (columns.size() > 1) {
        sideBySide = true;
        QVector<QRect> out;
        for (const QRect& column : columns)
            out += split(page, column, gutter, band, sideBySide);
        return out;
    }
    const QVector<QRect> bands = runsIn(page, area, false, band);
    if (bands.size() <= 1)
        return {area};
    // Bands without columns next to each other read together, as today.
    QVector<QRect> out;
    bool lastWhole = false;
    for (const QRect& b : bands) {
        bool inside = false;
        const QVector<QRect> pieces = split(page, b, gutter, band, inside);
        if (!inside && lastWhole) {
            out.last() |= b;
            continue;
        }
        sideBySide = sideBySide || inside;
        out += pieces;
        lastWhole = !inside;
    }
    return out;
}

int median(std::vector<int> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

int lineHeight(const QImage& grey) {
    if (grey.isNull())
        return 0;
    const int background = greyInk::background(grey);
    const int strip = std::max(32, grey.width() / 12);
    std::vector<int> heights;
    for (int left = 0; left < grey.width(); left += strip) {
        const int right = std::min(grey.width(), left + strip);
        std::vector<int> bands;
        int band = 0;
        for (int y = 0; y <= grey.height(); ++y) {
            bool ink = false;
            if (y < grey.height()) {
                const uchar* row = grey.constScanLine(y);
                for (int x = left; x < right && !ink; ++x)
                    ink = greyInk::isInk(row[x], background);
            }
            if (ink) {
                ++band;
                continue;
            }
            if (band >= 5) // thinner bands are rules and underlines
                bands.push_back(band);
            band = 0;
        }
        if (const int height = median(bands))
            heights.push_back(height);
    }
    return median(heights);
}

QVector<QRect> parts(const QImage& grey, int textHeight) {
    if (textHeight <= 0 || grey.isNull())
        return {grey.rect()};
    Page page;
    page.width = grey.width();
    page.ink.resize(size_t(grey.width()) * grey.height());
    const int background = greyInk::background(grey);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            page.ink[size_t(y) * page.width + x] = greyInk::isInk(row[x], background);
    }
    bool sideBySide = false;
    const QVector<QRect> found =
        split(page, grey.rect(), std::max(2, int(gutterHeights * textHeight)),
              std::max(2, int(bandHeights * textHeight)), sideBySide);
    if (!sideBySide)
        return {grey.rect()};
    return found;
}

} // namespace pageColumns
