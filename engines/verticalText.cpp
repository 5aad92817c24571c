#include "engines/verticalText.h"

#include <algorithm>

namespace verticalText {

namespace {

// A column of one character is a square: two make it twice as tall.
constexpr double columnShape = 1.5;
constexpr int narrowestColumn = 6;

// Whether two columns stand side by side: most of the shorter one level with the other.
bool sideBySide(const QRect& a, const QRect& b) {
    const int shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    return 2 * shared > std::min(a.height(), b.height());
}

} // namespace

bool isColumn(const QRect& box) {
    return box.width() >= narrowestColumn && box.height() >= columnShape * box.width();
}

QVector<QVector<int>> bands(const QVector<QRect>& columns) {
    QVector<int> order(columns.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return columns[a].top() < columns[b].top(); });
    // Taken by their tops, each band starts at its highest column: the bands
    // come out top to bottom.
    QVector<QVector<int>> out;
    for (const int i : order) {
        const auto band = std::find_if(out.begin(), out.end(), [&](const QVector<int>& b) {
            return std::any_of(b.begin(), b.end(),
                               [&](int j) { return sideBySide(columns[i], columns[j]); });
        });
        if (band == out.end())
            out.append(QVector<int>{i});
        else
            band->append(i);
    }
    for (QVector<int>& band : out)
        std::stable_sort(band.begin(), band.end(), [&](int a, int b) {
            return columns[a].center().x() > columns[b].center().x();
        });
    return out;
}

QVector<bool> readFirst(const QVector<QVector<int>>& bands, const QVector<QRect>& columns,
                        const QVector<QRect>& text) {
    int textBottom = -1;
    for (const QRect& line : text)
        textBottom = std::max(textBottom, line.bottom());
    QVector<bool> first;
    for (const QVector<int>& band : bands) {
        int top = columns[band.front()].top();
        for (const int i : band)
            top = std::min(top, columns[i].top());
        first.append(top <= textBottom || text.isEmpty());
    }
    return first;
}

} // namespace verticalText
