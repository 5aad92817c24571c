#include "engines/inkColumns.h"

#include "engines/greyInk.h"
#include "engines/verticalText.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace inkColumns {

namespace {

// Pictures are looked at no larger than this: a column shows at any size
// that leaves its characters a few pixels wide.
constexpr double pixelBudget = 4e6;
// Gaps bridged, in character sizes: along a column its characters stand
// closer than columnGap, rows of text further apart (a line height of 1.5
// and more); within a row its characters and letters closer than rowGap,
// neighbouring columns further apart.
constexpr double columnGap = 0.5;
constexpr double rowGap = 0.5;
// The characters of a column stand closer than the rows of a list or a
// table's first column: the median blank between them at most this
// (kana columns 0.33 of a character at most, rows of text 0.47 and more).
constexpr double tightest = 0.4;
// A column is one character wide (a strip wider than this is a block) and
// two high at least: one character's strokes stack too (ミ, 三).
constexpr double widest = 2;
constexpr double shortest = 1.8;
// Regions smaller than this (in pixels) are specks and dots, not characters.
constexpr int smallestRegion = 4;

struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uchar> ink;
    uchar at(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)]; }
    uchar& at(int x, int y) { return ink[size_t(y) * size_t(width) + size_t(x)]; }
};

Mask inkOf(const QImage& grey) {
    Mask m{grey.width(), grey.height(), std::vector<uchar>(size_t(grey.width()) * grey.height())};
    const int background = greyInk::background(grey);
    for (int y = 0; y < m.height; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < m.width; ++x)
            m.at(x, y) = greyInk::isInk(row[x], background) ? 1 : 0;
    }
    return m;
}

// The bounds of the mask's 8-connected regions of ink.
std::vector<QRect> regions(const Mask& m) {
    std::vector<uchar> seen(m.ink.size(), 0);
    std::vector<int> stack;
    std::vector<QRect> out;
    for (int start = 0; start < int(m.ink.size()); ++start) {
        if (seen[size_t(start)] || !m.ink[size_t(start)])
            continue;
        int left = m.width, right = -1, top = m.height, bottom = -1;
        seen[size_t(start)] = 1;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % m.width;
            const int y = at / m.width;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= m.width || ny >= m.height)
                        continue;
                    const size_t next = size_t(ny) * size_t(m.width) + size_t(nx);
                    if (m.ink[next] && !seen[next]) {
                        seen[next] = 1;
                        stack.push_back(int(next));
                    }
                }
        }
        out.push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
    return out;
}

// Regions joined into chains along a column (`down`: in line with one
// another, at most `gap` apart vertically) or along a row; the chains' bounds.
// Parts of one character side by side join through the characters above and
// below them.
std::vector<QRect> chains(std::vector<QRect> parts, int gap, bool down) {
    const auto start = [down](const QRect& r) { return down ? r.top() : r.left(); };
    const auto end = [down](const QRect& r) { return down ? r.bottom() : r.right(); };
    const auto inLine = [down](const QRect& a, const QRect& b) {
        const int low = down ? std::max(a.left(), b.left()) : std::max(a.top(), b.top());
        const int high = down ? std::min(a.right(), b.right()) : std::min(a.bottom(), b.bottom());
        const int narrower =
            down ? std::min(a.width(), b.width()) : std::min(a.height(), b.height());
        return 2 * (high - low + 1) > narrower;
    };
    std::sort(parts.begin(), parts.end(),
              [&](const QRect& a, const QRect& b) { return start(a) < start(b); });
    std::vector<int> parent(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        parent[i] = int(i);
    const std::function<int(int)> root = [&](int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size() && start(parts[j]) <= end(parts[i]) + gap + 1; ++j)
            if (inLine(parts[i], parts[j]))
                parent[size_t(root(int(j)))] = root(int(i));
    std::vector<QRect> bounds(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
        bounds[size_t(root(int(i)))] |= parts[i];
    bounds.erase(
        std::remove_if(bounds.begin(), bounds.end(), [](const QRect& r) { return r.isNull(); }),
        bounds.end());
    return bounds;
}

// The size of a character: the larger side of the larger regions (most
// Chinese characters are one region or a few side by side, Latin letters
// one each), a quarter of the regions being larger.
double characterSize(const std::vector<QRect>& found) {
    std::vector<int> sides;
    for (const QRect& r : found)
        if (std::max(r.width(), r.height()) >= smallestRegion)
            sides.push_back(std::max(r.width(), r.height()));
    if (sides.size() < 2)
        return 0;
    const auto at = sides.begin() + long(sides.size() * 3 / 4);
    std::nth_element(sides.begin(), at, sides.end());
    return *at;
}

// The blank gaps between the runs of inked rows in `box`: characters
// stacked in a column leave a little blank between them (a tenth of their
// size as a rule), rows of text a line's spacing, a rule or a letter none.
std::vector<int> inkGaps(const Mask& m, const QRect& box) {
    std::vector<int> gaps;
    int blank = -1; // blank rows since the last inked one; -1 before any ink
    for (int y = box.top(); y <= box.bottom(); ++y) {
        bool inked = false;
        for (int x = box.left(); x <= box.right() && !inked; ++x)
            inked = m.at(x, y) != 0;
        if (!inked) {
            blank += blank >= 0 ? 1 : 0;
            continue;
        }
        if (blank > 0)
            gaps.push_back(blank);
        blank = 0;
    }
    return gaps;
}

} // namespace

QVector<QRect> find(const QImage& picture) {
    if (picture.isNull())
        return {};
    const double pixels = double(picture.width()) * picture.height();
    const double scale = pixels > pixelBudget ? std::sqrt(pixelBudget / pixels) : 1.0;
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (scale < 1)
        grey = grey.scaled((QSizeF(grey.size()) * scale).toSize(), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    const Mask ink = inkOf(grey);
    const std::vector<QRect> parts = regions(ink);
    const double size = characterSize(parts);
    if (size < smallestRegion)
        return {};
    const std::vector<QRect> strips = chains(parts, int(std::lround(columnGap * size)), true);
    const std::vector<QRect> rows = chains(parts, int(std::lround(rowGap * size)), false);
    // A row of text that runs across a strip makes it a pile of rows'
    // characters that happen to stand in line.
    const auto crossed = [&rows](const QRect& strip) {
        const int slack = strip.width() / 2;
        return std::any_of(rows.begin(), rows.end(), [&](const QRect& row) {
            return row.intersects(strip) &&
                   (row.left() < strip.left() - slack || row.right() > strip.right() + slack);
        });
    };
    const auto tight = [&](const QRect& strip) {
        std::vector<int> gaps = inkGaps(ink, strip);
        if (gaps.empty())
            return false;
        std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
        return gaps[gaps.size() / 2] <= tightest * size;
    };
    std::vector<QRect> found;
    std::vector<QRect> pieces; // narrow strips no row crosses, column or not
    for (const QRect& strip : strips) {
        if (strip.width() > widest * size || crossed(strip))
            continue;
        if (verticalText::isColumn(strip) && strip.height() >= shortest * size && tight(strip))
            found.push_back(strip);
        else
            pieces.push_back(strip);
    }
    // A column broken where its characters stand further apart (a long
    // vowel mark, small kana) goes on in the pieces in line with it.
    for (bool grown = true; grown;) {
        grown = false;
        for (auto piece = pieces.begin(); piece != pieces.end();) {
            const auto column = std::find_if(found.begin(), found.end(), [&](const QRect& c) {
                const int gap = std::max(piece->top() - c.bottom(), c.top() - piece->bottom());
                return 2 * (std::min(c.right(), piece->right()) -
                            std::max(c.left(), piece->left()) + 1) >
                           piece->width() &&
                       gap <= c.width();
            });
            if (column == found.end()) {
                ++piece;
                continue;
            }
            *column |= *piece;
            piece = pieces.erase(piece);
            grown = true;
        }
    }
    // Pieces of one column found apart are one column.
    for (size_t i = 0; i < found.size(); ++i)
        for (size_t j = i + 1; j < found.size();) {
            if (verticalText::continues(found[i], found[j])) {
                found[i] |= found[j];
                found.erase(found.begin() + long(j));
                j = i + 1;
            } else {
                ++j;
            }
        }
    QVector<QRect> columns;
    for (const QRect& strip : found) {
        const int grow = std::max(2, strip.width() / 8);
        const QRect grown = strip.adjusted(-grow, -grow, grow, grow);
        columns.append(
            QRectF(QPointF(grown.topLeft()) / scale, QSizeF(grown.size()) / scale).toAlignedRect() &
            picture.rect());
    }
    return columns;
}

} // namespace inkColumns
