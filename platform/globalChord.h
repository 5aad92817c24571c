#pragma once

#include <QObject>
#include <QString>

#include <memory>

class GlobalChordBackend;

// A key combination registered for the whole desktop: pressing it in any
// application emits pressed(). The text form is the one the keyboard hook
// reports ("Ctrl+Alt+A").
//
// How it is registered depends on the session, chosen at run time: passive
// key grabs on X11, the desktop's global-shortcuts portal on Wayland, where
// the answer may come later (Outcome::pending, then settled()).
// VELDRA_GLOBAL_CHORD=x11|portal forces one.
class GlobalChord : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(GlobalChord)

public:
    enum class Outcome {
        registered,
        pending,         // asked; settled() brings the outcome
        notAKeySequence, // not one key combination, or no such key on this keyboard
        needsModifier,   // a character key alone would be taken from every program
        heldElsewhere,   // another program has registered the same combination
        unavailable,     // the desktop offers no global key registration
        refused,         // the desktop or its user declined the combination
        failed,          // the desktop's service reported a failure
        noAnswer,        // the desktop's service did not answer within the time limit
    };
    enum class Kind { x11Grab, desktopPortal };
    // Whether the desktop offers registration; known at once for X11.
    enum class Support { unknown, offered, missing };

    // How the desktop's shortcut list names the chord (a portal's shortcut
    // id and description); several chords of one program need distinct ids.
    struct Name {
        QString id;
        QString description;
    };

    // The chord that starts a capture.
    explicit GlobalChord(QObject* parent = nullptr);
    explicit GlobalChord(const Name& name, QObject* parent = nullptr);
    // Releases the registered combination.
    ~GlobalChord() override;

    // Registers `text` in place of the current chord. On any failure the
    // current chord stays registered, unchanged.
    Outcome setChord(const QString& text);
    // Releases the current chord, if any.
    void clear();
    // The registered chord in portable text; empty when none is registered.
    QString chord() const;
    // How the desktop shows the registered chord when it chose its own
    // (a portal's user may change it); empty when it is chord() itself.
    QString desktopTrigger() const;

    Kind kind() const { return m_kind; }
    Support support() const;

signals:
    // Emitted while the key press is being handled, so receivers can judge
    // it by the state of that moment. Receivers must not run an event loop
    // here (a dialog, a wait): they judge, then queue their work.
    void pressed();
    // The outcome of a setChord that answered Outcome::pending.
    void settled(GlobalChord::Outcome outcome);
    // support() changed from unknown.
    void supportKnown();

private:
    Kind m_kind;
    std::unique_ptr<GlobalChordBackend> m_backend;
};
