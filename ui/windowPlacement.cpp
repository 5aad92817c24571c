#include "ui/windowPlacement.h"

#include "flows/operationGate.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

WindowPlacement::WindowPlacement(QWidget& window, const OperationGate& gate)
    : QObject(&window)
    , m_window(window)
    , m_gate(gate) {}

StepAside::Placement WindowPlacement::stepAside() {
    Placement was;
    was.shown = m_window.isVisible() && !m_window.isMinimized();
    was.minimized = m_window.isVisible() && m_window.isMinimized();
    was.active = was.shown && (m_window.isActiveWindow() || m_startedHere);
    m_startedHere = false;
    // Behind the program the user works in, it stays: mapping it again would
    // bring it up and take the focus. What shows of it is what the user sees.
    was.stays = was.shown && !was.active;
    if (!was.stays)
        m_window.hide();
    return was;
}

void WindowPlacement::comeBack(const Placement& was) {
    if (m_gate.closeRequested())
        return;
    if (was.stays)
        return;
    if (was.shown && was.active && was.toFront) {
        show();
    } else if (was.shown) {
        // Behind the program the user was in, without taking the focus.
        m_window.setAttribute(Qt::WA_ShowWithoutActivating, true);
        m_window.show();
        m_window.lower();
        m_window.setAttribute(Qt::WA_ShowWithoutActivating, false);
        // A window manager may stack the window on top once it maps it, after
        // the request above: lowered again when it is in view.
        m_lowerWhenMapped = true;
        m_window.windowHandle()->installEventFilter(this);
    } else if (was.minimized)
        m_window.showMinimized();
}

bool WindowPlacement::inView() const {
    return m_window.isVisible() && !m_window.isMinimized();
}

void WindowPlacement::show() {
    m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void WindowPlacement::toggle() {
    if (inView())
        m_window.hide();
    else
        show();
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    QWindow* handle = m_window.windowHandle();
    if (watched == handle && event->type() == QEvent::Expose && m_lowerWhenMapped &&
        handle->isExposed()) {
        m_lowerWhenMapped = false;
        m_window.lower();
    }
    return QObject::eventFilter(watched, event);
}
