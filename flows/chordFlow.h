#pragma once

#include "platform/globalChord.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class FailureReport;
class OperationGate;
class setupUI;

// The global key chord: registers the stored chord at start, runs the
// key-chord window's exchange with the desktop (which may answer later) and
// stores a chord once it works. Tells a press only when a capture may start.
class ChordFlow : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(ChordFlow)

public:
    ChordFlow(const OperationGate& gate, FailureReport& report, QObject* parent = nullptr);
    ~ChordFlow() override;

    // Registers the stored chord, if any.
    void start();
    void openWindow();
    // Whether the chord or a command may start a capture now.
    bool readyForCapture() const;

signals:
    // Queued, so the capture's event loops never run inside the native event
    // filter that reported the press.
    void pressed();
    // The chord now registered and stored.
    void chordChanged(const QString& chord);
    void status(const QString& text, int timeout = 0);

private:
    // A chord to register: from the key-chord window (stored once it works),
    // or the stored one at start.
    struct Pending {
        QString text;
        QString previous;
        bool fromWindow;
    };
    void accept(const QString& text);
    void request(const Pending& pending);
    void settle(const Pending& pending, GlobalChord::Outcome outcome);
    void store(const Pending& pending);
    // What the key-chord window says about this desktop; empty on X11.
    QString notice() const;

    const OperationGate& m_gate;
    FailureReport& m_report;
    GlobalChord* m_globalChord = nullptr;
    std::optional<Pending> m_pending; // asked of the desktop, no answer yet
    QPointer<setupUI> m_window;       // the open key-chord window, if any
};
