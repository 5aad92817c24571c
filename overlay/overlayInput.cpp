// How the overlay answers the pointer and the keys: selecting its text,
// moving it by its grip or its edge, and closing on what closes a popup.
#include "overlay/overlayBar.h"
#include "overlay/translationOverlay.h"
#include "platform/popupWatch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace overlay {

namespace {

// How far `whole` may move by `wanted` along one axis and stay within
// [low, high]; nothing when it does not fit at all.
int keptWithin(int wanted, int start, int end, int low, int high) {
    if (end - start > high - low)
        return 0;
    return std::clamp(wanted, low - start, high - end);
}

} // namespace

void TranslationOverlay::moveBy(QPoint delta) {
    const QRect screenRect = screenArea();
    const QRect whole = (m_box | m_barRect).translated(m_origin);
    delta = {
        keptWithin(delta.x(), whole.left(), whole.right(), screenRect.left(), screenRect.right()),
        keptWithin(delta.y(), whole.top(), whole.bottom(), screenRect.top(), screenRect.bottom())};
    if (delta.isNull())
        return;
    m_moved += delta;
    if (m_fullScreen) {
        m_box.translate(delta);
        m_barRect.translate(delta);
        m_text.translate(delta);
        for (Fill& fill : m_fills)
            fill.rect.translate(delta);
        m_bar->move(m_barRect.topLeft());
        update();
    } else {
        m_origin += delta;
        move(m_origin);
    }
}

void TranslationOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        close();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->pos();
    if (!m_box.contains(at) && !m_barRect.contains(at)) {
        // Only a full-screen window sees clicks outside.
        if (!m_pinned)
            close();
        return;
    }
    // Keys (Esc, Ctrl+C) come here after a click in it.
    if (!m_fullScreen)
        activateWindow();
    if (m_text.contains(at) && !m_text.isEmpty()) {
        m_drag = Drag::selecting;
        m_anchor = m_cursor = m_text.positionAt(at);
        update();
        return;
    }
    // The box's edge and the bar between its buttons move the overlay.
    if (m_placedByDesktop && windowHandle() && windowHandle()->startSystemMove())
        return;
    m_drag = Drag::moving;
    m_dragFrom = event->globalPos();
}

void TranslationOverlay::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_text.contains(event->pos()) || m_text.isEmpty()) {
        mousePressEvent(event);
        return;
    }
    const auto [start, end] = m_text.wordAround(m_text.positionAt(event->pos()));
    m_anchor = start;
    m_cursor = end;
    m_drag = Drag::none;
    update();
}

void TranslationOverlay::mouseMoveEvent(QMouseEvent* event) {
    switch (m_drag) {
    case Drag::moving:
        moveBy(event->globalPos() - m_dragFrom);
        m_dragFrom = event->globalPos();
        return;
    case Drag::selecting:
        m_cursor = m_text.positionAt(event->pos());
        update();
        return;
    case Drag::none:
        break;
    }
    const bool overText = m_text.contains(event->pos()) && !m_text.isEmpty();
    setCursor(overText ? Qt::IBeamCursor : Qt::SizeAllCursor);
}

void TranslationOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const bool selected = m_drag == Drag::selecting;
    m_drag = Drag::none;
    // As text selected elsewhere on X11: ready for a middle click.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (selected && clipboard->supportsSelection() && !selectedText().isEmpty())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TranslationOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
    } else if (event->matches(QKeySequence::Copy)) {
        copySelection();
    } else if (event->matches(QKeySequence::SelectAll)) {
        m_anchor = 0;
        m_cursor = int(m_text.text().size());
        update();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TranslationOverlay::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        m_wasActive = true;
    // Where the desktop placed it, or the watch misses presses, leaving it
    // is the click outside.
    else if ((m_placedByDesktop || m_closesOnLeaving) && m_wasActive && !m_pinned)
        close();
}

void TranslationOverlay::closeEvent(QCloseEvent* event) {
    if (!m_closing) {
        m_closing = true;
        m_spin.stop();
        m_watch.reset();
        if (m_state == State::recognising || m_state == State::translating)
            emit cancelRequested();
        emit closed();
    }
    event->accept();
}

void TranslationOverlay::watchOutside(bool watch) {
    if (!watch || m_fullScreen || m_closing) {
        m_watch.reset();
        return;
    }
    if (m_watch)
        return;
    m_watch = popupWatch::start();
    if (!m_watch)
        return;
    connect(m_watch.get(), &popupWatch::Watch::pressed, this,
            &TranslationOverlay::pressedSomewhere);
    connect(m_watch.get(), &popupWatch::Watch::escapePressed, this, &QWidget::close);
}

void TranslationOverlay::pressedSomewhere(const QPoint& global) {
    // A press on the overlay itself is its own (a button, a selection).
    if (!holds(global))
        close();
}

bool TranslationOverlay::holds(const QPoint& global) const {
    return m_box.translated(m_origin).contains(global) ||
           m_barRect.translated(m_origin).contains(global);
}

void TranslationOverlay::copySelection() {
    const QString selected = selectedText();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(selected);
}

} // namespace overlay
