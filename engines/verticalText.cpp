#include "engines/verticalText.h"

#include <algorithm>

namespace verticalText {

namespace {

// A column of one character is a square: two make it twice as tall.
constexpr double columnShape = 1.5;
constexpr int narrowestColumn = 6;

int overlap(int a0, int a1, int b0, int b1) {
    return std::min(a1, b1) - std::max(a0, b0) + 1;
}

// Whether two boxes stand side by side: most of the shorter one level with the other.
bool sideBySide(const QRect& a, const QRect& b) {
    return 2 * overlap(a.top(), a.bottom(), b.top(), b.bottom()) > std::min(a.height(), b.height());
}

// Whether two boxes are pieces of one column: most of the narrower one in line with the other.
bool inLine(const QRect& a, const QRect& b) {
    return 2 * overlap(a.left(), a.right(), b.left(), b.right()) > std::min(a.width(), b.width());
}

bool isWide(QChar c) {
    return c.unicode() >= 0x2E80;
}

} // namespace

QString columnPunctuation(const QString& read) {
    struct Mark {
        QString read;
        QChar meant;
    };
    static const Mark marks[] = {
        {QStringLiteral("·’"), u'；'}, {QStringLiteral("·'"), u'；'}, {QStringLiteral("’"), u'，'},
        {QStringLiteral("'"), u'，'},  {QStringLiteral("‘"), u'，'},  {QStringLiteral(","), u'，'},
        {QStringLiteral("°"), u'。'},  {QStringLiteral("º"), u'。'},  {QStringLiteral("“"), u'。'},
        {QStringLiteral("”"), u'。'},
    };
    QString out;
    for (int i = 0; i < read.size();) {
        // Only after a Chinese or Japanese character: Latin keeps its own.
        const Mark* found = nullptr;
        if (!out.isEmpty() && isWide(out.back()))
            for (const Mark& mark : marks)
                if (read.midRef(i).startsWith(mark.read)) {
                    found = &mark;
                    break;
                }
        if (found) {
            out += found->meant;
            i += int(found->read.size());
        } else {
            out += read[i++];
        }
    }
    return out;
}

bool continues(const QRect& a, const QRect& b) {
    const int gap = std::max(b.top() - a.bottom(), a.top() - b.bottom());
    return inLine(a, b) && gap <= std::max(a.width(), b.width());
}

bool isColumn(const QRect& box) {
    return box.width() >= narrowestColumn && box.height() >= columnShape * box.width();
}

bool belongsToColumn(const QRect& box, const QVector<QRect>& columns) {
    if (box.width() > columnShape * box.height())
        return false;
    return std::any_of(columns.begin(), columns.end(), [&box](const QRect& column) {
        const int gap = std::max(box.top() - column.bottom(), column.top() - box.bottom());
        return inLine(box, column) && box.width() <= columnShape * column.width() &&
               gap <= column.width();
    });
}

QVector<Band> bands(const QVector<QRect>& boxes) {
    QVector<int> order(boxes.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return boxes[a].top() < boxes[b].top(); });
    // Taken by their tops, pieces join the column they are in line with and
    // columns the band they stand beside, or whose column they carry on;
    // each band starts at its highest piece, so the bands come out top to
    // bottom.
    QVector<Band> out;
    for (const int i : order) {
        const auto band = std::find_if(out.begin(), out.end(), [&](const Band& b) {
            return std::any_of(b.columns.begin(), b.columns.end(), [&](const QVector<int>& c) {
                return std::any_of(c.begin(), c.end(), [&](int j) {
                    return sideBySide(boxes[i], boxes[j]) || continues(boxes[j], boxes[i]);
                });
            });
        });
        if (band == out.end()) {
            out.append(Band{{QVector<int>{i}}, boxes[i]});
            continue;
        }
        const auto column =
            std::find_if(band->columns.begin(), band->columns.end(), [&](const QVector<int>& c) {
                return std::any_of(c.begin(), c.end(),
                                   [&](int j) { return inLine(boxes[i], boxes[j]); });
            });
        if (column == band->columns.end())
            band->columns.append(QVector<int>{i});
        else
            column->append(i);
        band->box |= boxes[i];
    }
    for (Band& band : out) {
        const auto centre = [&](const QVector<int>& column) {
            int sum = 0;
            for (const int i : column)
                sum += boxes[i].center().x();
            return double(sum) / column.size();
        };
        std::stable_sort(
            band.columns.begin(), band.columns.end(),
            [&](const QVector<int>& a, const QVector<int>& b) { return centre(a) > centre(b); });
    }
    return out;
}

QVector<bool> readFirst(const QVector<Band>& bands, const QVector<QRect>& text) {
    int textBottom = -1;
    for (const QRect& line : text)
        textBottom = std::max(textBottom, line.bottom());
    QVector<bool> first;
    for (const Band& band : bands)
        first.append(text.isEmpty() || band.box.top() <= textBottom);
    return first;
}

} // namespace verticalText
