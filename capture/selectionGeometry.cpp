/*
 * Converts between window and picture coordinates and keeps the selection rectangle as a drag and
 * the keyboard change it. A press sets both ends, drags move the corner, and the rectangle is
 * computed on demand from the squares under the two ends. Keyboard changes to the corner are also
 * stored as an offset, which later drags add to the pointer. Output sizes follow from the smallest
 * unit among the screens touched.
 */
#include "capture/selectionGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

namespace capture {

// Scales and rounds relative to the screen, then adds its origin: at ratio 1.5 and origin (1920,
// 0), local (10.5, 3) gives (1936, 5).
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

// Built from the size rather than the right edge, because QRect::right() is the last pixel inside
// and would make the result one pixel short.
QRectF ScreenMap::toLocal(const QRect& device) const {
    return QRectF(toLocal(device.topLeft()), QSizeF(device.size()) / ratio);
}

// The tolerance absorbs floating-point error: 2.0000001 gives 2, while 1.5 gives 1.
int ScreenMap::cell() const {
    const int whole = qRound(unit);
    return whole >= 1 && qAbs(unit - whole) < 1e-6 ? whole : 1;
}

QRect desktopBounds(const QList<ScreenMap>& screens) {
    // Uniting with a null rectangle yields the other one, so the first screen sets the bounds; an
    // empty list gives a null rectangle.
    QRect bounds;
    for (const ScreenMap& screen : screens)
        bounds |= screen.deviceRect();
    return bounds;
}

qreal outputUnit(const QRect& selection, const QList<ScreenMap>& screens) {
    // Zero means that no screen has matched yet. Touching units 2 and 1 gives 1, and touching no
    // screen gives 1 too.
    qreal unit = 0.0;
    for (const ScreenMap& screen : screens)
        if (screen.deviceRect().intersects(selection) && (unit == 0.0 || screen.unit < unit))
            unit = screen.unit;
    return unit > 0.0 ? unit : 1.0;
}

QSize outputSize(const QRect& selection, const QList<ScreenMap>& screens) {
    const qreal unit = outputUnit(selection, screens);
    // Rounded, and at least 1 each way: 301 picture pixels at unit 2 make 151.
    return QSize(std::max(1, qRound(selection.width() / unit)),
                 std::max(1, qRound(selection.height() / unit)));
}

namespace {

// Rounds down for negative values too, where plain division rounds towards zero: -3 by 2 gives -2,
// not -1. The divisor must be positive.
int floorDiv(int value, int by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

} // namespace

SelectionGeometry::SelectionGeometry(const QRect& bounds, const QList<ScreenMap>& screens)
    : m_bounds(bounds)
    , m_screens(screens) {}

QRect SelectionGeometry::cellAt(const QPoint& p) const {
    for (const ScreenMap& screen : m_screens) {
        const int cell = screen.cell();
        if (cell == 1 || !screen.deviceRect().contains(p))
            continue;
        const QPoint from = p - screen.origin;
        // Squares are counted from the screen's origin, not the desktop's. At origin x = 1920 with
        // cell 2, x = 1925 is 5 in, so its square starts at 1924. The intersection below trims a
        // square that would stick out of the screen.
        const QPoint corner(floorDiv(from.x(), cell) * cell, floorDiv(from.y(), cell) * cell);
        return QRect(screen.origin + corner, QSize(cell, cell)) & screen.deviceRect();
    }
    return QRect(p, QSize(1, 1));
}

int SelectionGeometry::stepAt(const QPoint& p) const {
    for (const ScreenMap& screen : m_screens)
        if (screen.deviceRect().contains(p))
            return screen.cell();
    return 1;
}

qreal SelectionGeometry::ratioAt(const QPoint& p) const {
    for (const ScreenMap& screen : m_screens)
        if (screen.deviceRect().contains(p))
            return screen.ratio;
    return 1.0;
}

QRect SelectionGeometry::spanned() const {
    // Uniting the two squares works whichever way the drag went and includes both ends: anchor 10
    // and corner 4 with single-pixel cells span 4 to 10, a width of 7.
    return cellAt(m_anchor) | cellAt(m_corner);
}

QRect SelectionGeometry::selection() const {
    if (!m_started || !m_moved)
        return QRect();
    return spanned();
}

QPoint SelectionGeometry::clamp(const QPoint& pixel) const {
    // right() and bottom() are the last pixels inside, so the result lies on the desktop. The
    // bounds must not be empty, since qBound needs its minimum no greater than its maximum.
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
    // A hand that slips while clicking selects nothing: only a drag of a few
    // logical pixels does, so a click never takes a sliver of the screen.
    const QPoint travel = m_corner - m_anchor;
    // The threshold is in logical pixels of the screen pressed on: 4 at ratio 2 means 8 device
    // pixels along either axis.
    const bool far =
        std::max(std::abs(travel.x()), std::abs(travel.y())) >= dragThreshold * ratioAt(m_anchor);
    // Once set, this stays set until the next press, so dragging back to the start does not drop
    // the selection. Both ends must also lie in different squares at the moment it is set.
    m_moved = m_moved || (far && cellAt(m_corner) != cellAt(m_anchor));
}

void SelectionGeometry::release(const QPoint& device) {
    // The final position must be taken before the flag is cleared, because drag ignores calls
    // outside a drag.
    drag(device);
    m_dragging = false;
}

void SelectionGeometry::move(int dx, int dy) {
    if (!m_started)
        return;
    // One pixel of the coarser end, so both ends move by whole pixels.
    const int pixel = std::max(stepAt(m_anchor), stepAt(m_corner));
    const QRect area = spanned();
    // Limits the step instead of each end, so the size is kept: with the left edge at 10 and
    // bounds from 0, a step of -20 becomes -10.
    dx = qBound(m_bounds.left() - area.left(), dx * pixel, m_bounds.right() - area.right());
    dy = qBound(m_bounds.top() - area.top(), dy * pixel, m_bounds.bottom() - area.bottom());
    const QPoint step(dx, dy);
    m_anchor += step;
    m_corner += step;
    // Without this the next drag would put the corner back under the pointer and undo the move.
    m_cornerOffset += step;
    m_moved = true;
}

void SelectionGeometry::resize(int dx, int dy) {
    if (!m_started)
        return;
    // The right (bottom) edge is whichever of anchor and corner lies further
    // right (down); the corner wins a tie, so a fresh press grows from it.
    // A step is one pixel of the screen the edge lies on.
    const auto shiftEdge = [](int& anchor, int& corner, int& offset, int delta, int high,
                              int anchorStep, int cornerStep) {
        const bool cornerIsEdge = corner >= anchor;
        int& edge = cornerIsEdge ? corner : anchor;
        const int other = cornerIsEdge ? anchor : corner;
        // The other end is the lower limit, so the edge cannot pass it and the selection never
        // turns inside out.
        const int moved =
            qBound(other, edge + delta * (cornerIsEdge ? cornerStep : anchorStep), high);
        // Only the corner is recomputed from the pointer, so a moved anchor needs no offset.
        if (cornerIsEdge)
            offset += moved - edge;
        edge = moved;
    };
    // Both steps are read before either axis changes, since the horizontal shift may carry an end
    // onto a screen with another cell size.
    const int anchorStep = stepAt(m_anchor);
    const int cornerStep = stepAt(m_corner);
    if (dx)
        shiftEdge(m_anchor.rx(), m_corner.rx(), m_cornerOffset.rx(), dx, m_bounds.right(),
                  anchorStep, cornerStep);
    if (dy)
        shiftEdge(m_anchor.ry(), m_corner.ry(), m_cornerOffset.ry(), dy, m_bounds.bottom(),
                  anchorStep, cornerStep);
    // A key press counts as intent, so even a press that has not passed the drag threshold now
    // yields a selection.
    m_moved = true;
}

} // namespace capture
