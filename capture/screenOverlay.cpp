/*
 * Shows one screen's part of the frozen desktop in a bypass window and draws the selection, its
 * size, a hint and a magnifier over it. The session owns the selection and pointer; mouse and key
 * events go to it, and painting reads the state back from it. Two pictures are prepared once,
 * dimmed and full brightness, so a repaint only copies from them. A refresh invalidates the old
 * and new decoration areas, which must therefore cover whatever the paint steps draw.
 */
#include "capture/screenOverlay.h"

#include "capture/captureSession.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace capture {

namespace {

const QColor frameColor(0, 162, 255);
const QColor labelBackground(20, 20, 20, 200);
constexpr int dimAlpha = 110;
constexpr int magnifiedPixels = 15; // odd, so one pixel sits in the middle
constexpr int magnifierZoom = 8;    // logical pixels per magnified pixel
constexpr int magnifierGap = 22;    // between the pointer and the magnifier
// How far from what they belong to the decorations may reach.
constexpr int hintBand = 80;
constexpr int labelReach = 160;
// Comes to 22 + 15 * 8 + 60 = 202 logical pixels, the last 60 leaving room for the caption under
// the zoomed square.
constexpr int magnifierReach = magnifierGap + magnifiedPixels * magnifierZoom + 60;

// White text on a dark rounded box: the size label and the hint.
void drawLabel(QPainter& painter, const QRectF& box, qreal radius, const QString& text) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(labelBackground);
    painter.drawRoundedRect(box, radius, radius);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

// The session is kept by reference and must outlive the overlay; the screen map is copied.
ScreenOverlay::ScreenOverlay(CaptureSession& session, const ScreenMap& screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint)
    , m_session(session)
    , m_screen(screen) {
    setObjectName(QString::fromLatin1("captureOverlay"));
    // paintEvent begins by covering the window with the dimmed picture, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Closing the dialog must never end a program whose own window is hidden.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Without tracking, moves would arrive only while a button is held, and the magnifier could
    // not follow the pointer before the press.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);

    // Moves the screen's rectangle from desktop coordinates to those of the picture, which starts
    // at the desktop's top-left.
    const QRect part = screen.deviceRect().translated(-session.desktopRect().topLeft());
    m_frozen = session.desktop().copy(part);
    m_dimmed = m_frozen.copy();
    {
        QPainter dim(&m_dimmed);
        // Black at alpha 110 leaves 145/255 of each channel, so a value of 200 becomes about 114.
        // The block ends the painter before the image is changed again.
        dim.fillRect(m_dimmed.rect(), QColor(0, 0, 0, dimAlpha));
    }
    // With the screen's ratio set, drawing at the origin maps image pixels to device pixels one to
    // one: 3840 pixels at ratio 2 fill 1920 logical ones.
    m_frozen.setDevicePixelRatio(screen.ratio);
    m_dimmed.setDevicePixelRatio(screen.ratio);
}

// Everything drawn over the frozen picture, with room to spare: the
// selection with its frame and size label, the magnifier on whichever side
// of the pointer it fits, and the hint while nothing is selected.
QRegion ScreenOverlay::decorations() const {
    QRegion region;
    const QRect selection = m_session.geometry().selection();
    // The label sits above the selection's left end and is pushed left near the screen's right
    // edge, hence the long reach up and left. The 4 on the other sides covers the frame, which
    // extends 2 beyond the selection.
    if (selection.isEmpty())
        region += QRect(0, 0, width(), hintBand);
    else
        region +=
            m_screen.toLocal(selection).toAlignedRect().adjusted(-labelReach, -labelReach, 4, 4);
    // The magnifier may flip to either side on both axes, so the square reaches equally far in all
    // directions: 202 each way, 404 across.
    if (m_session.hasPointer()) {
        const QPoint at = m_screen.toLocal(m_session.pointer()).toPoint();
        region += QRect(at - QPoint(magnifierReach, magnifierReach),
                        QSize(2 * magnifierReach, 2 * magnifierReach));
    }
    return region;
}

void ScreenOverlay::refresh() {
    const QRegion now = decorations();
    // The previous area is included so that a frame or magnifier that has moved away is painted
    // over with the dimmed picture.
    update(m_painted + now);
    m_painted = now;
}

// Draws the full scene each time and leaves it to Qt to clip it to the updated region. The order
// matters: the bright selection covers the dimmed picture, and the magnifier comes last, on top of
// the label and frame.
void ScreenOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_dimmed);
    const QRect selection = m_session.geometry().selection();
    if (!selection.isEmpty()) {
        paintSelection(painter, selection);
        paintSizeLabel(painter, selection);
    } else {
        paintHint(painter);
    }
    paintMagnifier(painter);
    m_hasPainted = true;
}

void ScreenOverlay::paintSelection(QPainter& painter, const QRect& selection) {
    // The target is in logical coordinates but the source is in image pixels counted from the
    // screen's origin: with an origin at x = 1920, a visible part starting at 2000 is read from
    // column 80.
    const QRect visible = selection & m_screen.deviceRect();
    if (!visible.isEmpty())
        painter.drawImage(m_screen.toLocal(visible), m_frozen,
                          QRectF(visible.translated(-m_screen.origin)));
    // The frame lies just outside the selection, so it hides none of it.
    const QRectF local = m_screen.toLocal(selection);
    painter.setPen(QPen(frameColor, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide centred on a rectangle 1 larger covers from 0 to 2 logical pixels outside the
    // selection.
    painter.drawRect(local.adjusted(-1.0, -1.0, 1.0, 1.0));
}

void ScreenOverlay::paintSizeLabel(QPainter& painter, const QRect& selection) {
    // Only the screen holding the selection's top-left corner draws the label, so a selection
    // across several screens does not repeat it on each.
    if (!m_screen.deviceRect().contains(selection.topLeft()))
        return;
    // The size of the picture the user gets, in the selected screen's pixels.
    const QSize size = outputSize(selection, m_session.screens());
    const QString text =
        QString::number(size.width()) + QString::fromUtf8(" × ") + QString::number(size.height());
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QSize box(metrics.horizontalAdvance(text) + 12, metrics.height() + 6);
    const QPointF corner = m_screen.toLocal(selection.topLeft());
    QPointF at(corner.x(), corner.y() - box.height() - 4);
    if (at.y() < 0) // no room above: inside the selection's top-left
        at = corner + QPointF(4, 4);
    // Keeps the box from running past the right edge: in a window 1920 wide, a box of 80 starts at
    // 1840 at most.
    at.setX(qMin(at.x(), qreal(width() - box.width())));
    drawLabel(painter, QRectF(at, QSizeF(box)), 3, text);
}

void ScreenOverlay::paintHint(QPainter& painter) {
    const QString text =
        QString::fromUtf8("拖动鼠标选择区域，松开完成 · 拖动时方向键移动、Shift+方向键调整大小 · "
                          "Enter 完成 · Esc 或右键取消");
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QSize box(metrics.horizontalAdvance(text) + 24, metrics.height() + 14);
    // Centred, 24 below the top edge. The box must end within hintBand, or its lower part would
    // not be repainted when the hint goes away.
    drawLabel(painter, QRectF(QPointF((width() - box.width()) / 2.0, 24), QSizeF(box)), 6, text);
}

void ScreenOverlay::paintMagnifier(QPainter& painter) {
    const QPoint pointer = m_session.pointer();
    // Each overlay shares the same pointer, so this leaves the magnifier to the screen the pointer
    // is on.
    if (!m_session.hasPointer() || !m_screen.deviceRect().contains(pointer))
        return;
    // The pixel under the pointer is the one right-below its hot spot.
    const int half = magnifiedPixels / 2;
    // With half = 7, a pointer at (100, 50) gives the square from (93, 43) to (107, 57), with the
    // pointer's pixel in the middle.
    const QRect source(pointer - QPoint(half, half), QSize(magnifiedPixels, magnifiedPixels));
    const QImage& desktop = m_session.desktop();
    // QImage::copy fills what lies outside the picture with zero pixels, so the piece is 15 x 15
    // even at the desktop's edge and its centre can be read.
    const QImage piece = desktop.copy(source.translated(-m_session.desktopRect().topLeft()));
    const QRgb centre = piece.pixel(half, half);

    const int side = magnifiedPixels * magnifierZoom;
    // The mask drops the alpha byte and the padding keeps six digits: 0xff00a2ff is shown as
    // #00A2FF.
    const QString info = QString::fromLatin1("%1, %2\n#%3")
                             .arg(pointer.x())
                             .arg(pointer.y())
                             .arg(centre & 0xffffff, 6, 16, QLatin1Char('0'))
                             .toUpper();
    QFont font = painter.font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    // The caption is measured before anything is placed, because its two lines count towards the
    // height that must fit below the pointer.
    const int infoHeight = 2 * metrics.height() + 6;
    const QSize whole(side, side + infoHeight);

    const QPointF at = m_screen.toLocal(pointer);
    QPointF topLeft = at + QPointF(magnifierGap, magnifierGap);
    // Flips to the other side of the pointer when there is no room: at x = 1850 in a window 1920
    // wide, 1872 + 120 is too far, so the left edge becomes 1850 - 22 - 120 = 1708.
    if (topLeft.x() + whole.width() > width())
        topLeft.setX(at.x() - magnifierGap - whole.width());
    if (topLeft.y() + whole.height() > height())
        topLeft.setY(at.y() - magnifierGap - whole.height());
    const QRectF zoom(topLeft, QSizeF(side, side));

    // Smoothing would blur the zoom; without it each desktop pixel is a plain 8 x 8 square.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(zoom, piece);
    // A light cross through the middle pixel's row and column.
    const QRectF middle(zoom.left() + half * magnifierZoom, zoom.top() + half * magnifierZoom,
                        magnifierZoom, magnifierZoom);
    const QColor band(0, 162, 255, 70);
    painter.fillRect(QRectF(zoom.left(), middle.top(), zoom.width(), magnifierZoom), band);
    painter.fillRect(QRectF(middle.left(), zoom.top(), magnifierZoom, zoom.height()), band);
    painter.setPen(QPen(Qt::white, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(middle.adjusted(-0.5, -0.5, 0.5, 0.5));
    // A dark line around a white one keeps the border visible on both light and dark surroundings.
    painter.setPen(QPen(QColor(0, 0, 0, 160), 1.0));
    painter.drawRect(zoom.adjusted(-1.5, -1.5, 1.5, 1.5));
    painter.setPen(QPen(Qt::white, 1.0));
    painter.drawRect(zoom.adjusted(-0.5, -0.5, 0.5, 0.5));

    // One pixel wider on each side than the zoomed square, to line up with its white border.
    const QRectF caption(zoom.left() - 1, zoom.bottom() + 1, zoom.width() + 2, infoHeight);
    painter.fillRect(caption, labelBackground);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(caption, Qt::AlignCenter, info);
}

// The mouse handlers keep no state here: the session finds the position, given the kind of event
// and this screen, and then acts on it.
void ScreenOverlay::mousePressEvent(QMouseEvent* event) {
    m_session.pointerPressed(m_session.locate(NativePointer::Press, m_screen, event),
                             event->button());
}

void ScreenOverlay::mouseMoveEvent(QMouseEvent* event) {
    m_session.pointerMoved(m_session.locate(NativePointer::Motion, m_screen, event));
}

void ScreenOverlay::mouseReleaseEvent(QMouseEvent* event) {
    m_session.pointerReleased(m_session.locate(NativePointer::Release, m_screen, event),
                              event->button());
}

// QWidget's own key handling is not called, so what a key does is up to the session alone.
void ScreenOverlay::keyPressEvent(QKeyEvent* event) {
    m_session.keyPressed(event);
}

} // namespace capture
