/*
 * Joins separately laid out parts into one text with a single range of positions. Adding a part
 * records where its text starts in the joined string; hit testing adds that start to a position
 * within the part, and drawing subtracts it from the selection's ends.
 */
#include "overlay/placedText.h"

#include <QPainter>

#include <algorithm>
#include <climits>

namespace overlay {

namespace {

// How far `point` lies from `rect`, in pixels along the axes (0 inside).
int reach(const QRect& rect, const QPoint& point) {
    // At most one of the two differences is positive: with left 10 and right 19, x = 25 gives 6.
    const int dx = std::max({rect.left() - point.x(), 0, point.x() - rect.right()});
    const int dy = std::max({rect.top() - point.y(), 0, point.y() - rect.bottom()});
    return dx + dy;
}

} // namespace

void PlacedText::add(Part part) {
    if (!m_parts.empty())
        m_text += QLatin1Char('\n');
    m_starts.push_back(int(m_text.size()));
    // The text must be read before the part is moved from below.
    m_text += part.text.text();
    m_parts.push_back(std::move(part));
}

void PlacedText::translate(const QPoint& delta) {
    for (Part& part : m_parts)
        part.rect.translate(delta);
}

bool PlacedText::contains(const QPoint& point) const {
    return std::any_of(m_parts.begin(), m_parts.end(),
                       [&](const Part& part) { return part.rect.contains(point); });
}

int PlacedText::positionAt(const QPoint& point) const {
    int nearest = -1;
    int best = INT_MAX;
    for (int i = 0; i < int(m_parts.size()); ++i) {
        const int distance = reach(m_parts[i].rect, point);
        // On a tie the part added first wins.
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    if (nearest < 0)
        return 0;
    const Part& part = m_parts[nearest];
    return m_starts[nearest] + part.text.positionAt(point - part.rect.topLeft());
}

std::pair<int, int> PlacedText::wordAround(int position) const {
    return overlay::wordAround(m_text, position);
}

void PlacedText::draw(QPainter& painter, int alpha, int selectionStart, int selectionEnd,
                      const QColor& selectionGround, const QColor& selectionInk,
                      const QRect& exposed) const {
    for (int i = 0; i < int(m_parts.size()); ++i) {
        const Part& part = m_parts[i];
        QColor ink = part.ink;
        ink.setAlpha(alpha);
        painter.setPen(ink);
        // The ends may be negative or past this part's text: with starts 0 and 6, a selection from
        // 3 to 8 reaches the second part as -3 to 2.
        part.text.draw(painter, part.rect.topLeft(), part.rect.height(),
                       selectionStart - m_starts[i], selectionEnd - m_starts[i], selectionGround,
                       selectionInk, exposed);
    }
}

} // namespace overlay
