#pragma once

#include <QObject>
#include <QString>

#include <memory>

// A key combination registered with the display server for the whole desktop:
// pressing it in any application emits pressed(). The text form is the one
// the keyboard hook reports ("Ctrl+Alt+A").
class GlobalChord : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(GlobalChord)

public:
    enum class Outcome {
        registered,
        notAKeySequence, // not one key combination, or no such key on this keyboard
        needsModifier,   // a character key alone would be taken from every program
        heldElsewhere,   // another program has registered the same combination
        unavailable,     // the desktop offers no global key registration
    };

    explicit GlobalChord(QObject* parent = nullptr);
    // Releases the registered combination.
    ~GlobalChord() override;

    // Registers `text` in place of the current chord. On any failure the
    // current chord stays registered, unchanged.
    Outcome setChord(const QString& text);
    // Releases the current chord, if any.
    void clear();
    // The registered chord in portable text; empty when none is registered.
    QString chord() const;

signals:
    // Emitted while the key press is being handled, so receivers can judge
    // it by the state of that moment. Receivers must not run an event loop
    // here (a dialog, a wait): they judge, then queue their work.
    void pressed();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
