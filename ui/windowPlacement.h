#pragma once

#include "flows/stepAside.h"

#include <QObject>

class OperationGate;
class QWidget;

// Where the main window stands on the desktop: out of the picture for a
// screen grab and back as it was, and shown or hidden from the tray and from
// later starts.
class WindowPlacement : public QObject, public StepAside {
    Q_OBJECT
    Q_DISABLE_COPY(WindowPlacement)

public:
    WindowPlacement(QWidget& window, const OperationGate& gate);

    Placement stepAside() override;
    void comeBack(const Placement& was) override;
    bool inView() const override;

    // Shown, restored from minimised, in front and with the focus.
    void show();
    void toggle();
    // The capture about to step aside comes from the window's own button:
    // the window is active then, whatever the focus says.
    void setStartedHere(bool here) { m_startedHere = here; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    const OperationGate& m_gate;
    bool m_lowerWhenMapped = false;
    bool m_startedHere = false;
};
