#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace core {
class Operation;
}

// The one recognition or translation that may run at a time: every start
// asks begin(), which refuses while one runs (the work runs in the background
// and message boxes run event loops, so a click, the chord or a command can
// arrive meanwhile). It also holds a close that came during an operation
// until the operation ends.
class OperationGate : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(OperationGate)

public:
    explicit OperationGate(QObject* parent = nullptr);
    ~OperationGate() override;

    // Starts an operation, with a fresh core::Operation to cancel it; false,
    // and nothing changes, while one runs.
    bool begin(const QString& status);
    // Ends it; a close asked for meanwhile is then due (from the event loop).
    void end();
    // Cancels the running operation, if any.
    void cancel();

    bool busy() const { return m_busy; }
    bool isCancelled() const;
    // The running operation's cancel flag and deadline, for the work to bind
    // (shared: work still ending may outlive the gate); null when idle.
    const std::shared_ptr<core::Operation>& operation() const { return m_operation; }

    // A close while busy cancels the operation and waits for its end: true
    // then. When idle it forgets any earlier request and answers false.
    bool deferClose();
    bool closeRequested() const { return m_closeRequested; }

signals:
    void busyChanged(bool busy);
    void cancelling();
    void status(const QString& text, int timeout = 0);
    // A deferred close may now happen.
    void closeDue();

private:
    bool m_busy = false;
    bool m_closeRequested = false;
    std::shared_ptr<core::Operation> m_operation;
};
