#include "capture/selectionGeometry.h"

#include <QtGlobal>

#include <algorithm>

namespace capture {

QPoint ScreenMap::toDevice(const QPointF& local) const {
    return origin + QPoint(qRound(local.x() * ratio), qRound(local.y() * ratio));
}

QPointF ScreenMap::toLocal(const QPoint& device) const {
    return QPointF(device - origin) / ratio;
}

QPoint ScreenMap::toLogicalPoint(const QPoint& device) const {
    const QPointF local = toLocal(device);
    return QPoint(qRound(local.x()), qRound(local.y()));
}

QRectF ScreenMap::toLocal(const QRect& device) const {
    return QRectF(toLocal(device.topLeft()), QSizeF(device.size()) / ratio);
}

QRect desktopBounds(const QList<ScreenMap>& screens) {
    QRect bounds;
    for (const ScreenMap& screen : screens)
        bounds |= screen.deviceRect();
    return bounds;
}

SelectionGeometry::SelectionGeometry(const QRect& bounds)
    : m_bounds(bounds) {}

QRect SelectionGeometry::selection() const {
    if (!m_started || !m_moved)
        return QRect();
    return QRect(
        QPoint(std::min(m_anchor.x(), m_corner.x()), std::min(m_anchor.y(), m_corner.y())),
        QPoint(std::max(m_anchor.x(), m_corner.x()), std::max(m_anchor.y(), m_corner.y())));
}

QPoint SelectionGeometry::clamp(const QPoint& pixel) const {
    return QPoint(qBound(m_bounds.left(), pixel.x(), m_bounds.right()),
                  qBound(m_bounds.top(), pixel.y(), m_bounds.bottom()));
}

void SelectionGeometry::press(const QPoint& device) {
    m_anchor = clamp(device);
    m_corner = m_anchor;
    m_cornerOffset = QPoint();
    m_dragging = true;
    m_started = true;
    m_moved = false;
}

void SelectionGeometry::drag(const QPoint& device) {
    if (!m_dragging)
        return;
    m_corner = clamp(device + m_cornerOffset);
    m_moved = m_moved || m_corner != m_anchor;
}

void SelectionGeometry::release(const QPoint& device) {
    drag(device);
    m_dragging = false;
}

void SelectionGeometry::move(int dx, int dy) {
    if (!m_started)
        return;
    const QRect area(
        QPoint(std::min(m_anchor.x(), m_corner.x()), std::min(m_anchor.y(), m_corner.y())),
        QPoint(std::max(m_anchor.x(), m_corner.x()), std::max(m_anchor.y(), m_corner.y())));
    dx = qBound(m_bounds.left() - area.left(), dx, m_bounds.right() - area.right());
    dy = qBound(m_bounds.top() - area.top(), dy, m_bounds.bottom() - area.bottom());
    const QPoint step(dx, dy);
    m_anchor += step;
    m_corner += step;
    m_cornerOffset += step;
    m_moved = true;
}

void SelectionGeometry::resize(int dx, int dy) {
    if (!m_started)
        return;
    // The right (bottom) edge is whichever of anchor and corner lies further
    // right (down); the corner wins a tie, so a fresh press grows from it.
    const auto shiftEdge = [](int& anchor, int& corner, int& offset, int delta, int high) {
        const bool cornerIsEdge = corner >= anchor;
        int& edge = cornerIsEdge ? corner : anchor;
        const int other = cornerIsEdge ? anchor : corner;
        const int moved = qBound(other, edge + delta, high);
        if (cornerIsEdge)
            offset += moved - edge;
        edge = moved;
    };
    if (dx)
        shiftEdge(m_anchor.rx(), m_corner.rx(), m_cornerOffset.rx(), dx, m_bounds.right());
    if (dy)
        shiftEdge(m_anchor.ry(), m_corner.ry(), m_cornerOffset.ry(), dy, m_bounds.bottom());
    m_moved = true;
}

} // namespace capture
