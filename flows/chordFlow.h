#pragma once

#include "platform/globalChord.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class FailureReport;
class OperationGate;
class setupUI;

// What one global chord starts, and where it is kept.
struct ChordRole {
    QString settingsKey;
    QString command;        // the command line's way to the same work: "capture"
    GlobalChord::Name name; // for the desktop's shortcut list
    QString title;          // of its key-chord window
    QString what;           // how messages name the chord: "快捷键"

    // The chord that starts a recognition, and the one that starts 截图翻译.
    static ChordRole capture();
    static ChordRole captureTranslate();
};

// One global key chord: registers the stored chord at start, runs the
// key-chord window's exchange with the desktop (which may answer later) and
// stores a chord once it works. Tells a press only when a capture may start.
class ChordFlow : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(ChordFlow)

public:
    ChordFlow(ChordRole role, const OperationGate& gate, FailureReport& report,
              QObject* parent = nullptr);
    ~ChordFlow() override;

    // Another chord of the program: its combination is refused here, and
    // its open key-chord window holds this chord's presses too.
    void shareKeysWith(const ChordFlow& other);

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
    // 清除 in the key-chord window: no chord from now on.
    void clearChord();
    void request(const Pending& pending);
    void settle(const Pending& pending, GlobalChord::Outcome outcome);
    void refuse(const Pending& pending, const QString& message);
    void store(const Pending& pending);
    // What the key-chord window says about this desktop; empty on X11.
    QString notice() const;
    bool windowOpen() const;
    // Whether this chord has or asks for the combination of `text`, or
    // (`orStored`) keeps it in the settings.
    bool claims(const QString& text, bool orStored) const;
    // The other chord that claims the pending combination, if any.
    const ChordFlow* claimedElsewhere(const Pending& pending) const;

    const ChordRole m_role;
    const OperationGate& m_gate;
    FailureReport& m_report;
    GlobalChord* m_globalChord = nullptr;
    QList<QPointer<const ChordFlow>> m_others;
    std::optional<Pending> m_pending; // asked of the desktop, no answer yet
    QPointer<setupUI> m_window;       // the open key-chord window, if any
};
