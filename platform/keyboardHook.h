#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace keyboardHook {

// Observes the key presses of every application on the desktop, one
// combination per read. Nothing is grabbed or suppressed: the focused
// application still gets its keys.
//
// The text of a combination is Qt's portable key-sequence text ("Ctrl+Alt+A",
// "Shift+F1", "A"), the form QKeySequence::fromString reads back. A press of a
// modifier alone is no combination.
class Listener {
public:
    // Opens the connections to the display server. Throws std::runtime_error
    // with a readable reason when there is no display or it cannot observe keys.
    Listener();
    // Call only when no read is pending (after stop() and the read's return).
    ~Listener();

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Blocks until the next combination is pressed and returns its text. Keys
    // pressed while no read is pending are not seen. Returns no combination
    // once stop() has been called, at once if it was called before.
    // `onListening` runs on the reading thread once the display server is
    // passing key presses on: from then on a press is not missed.
    std::optional<QString> read(const std::function<void()>& onListening = {});

    // Releases a pending read and makes every later read return at once.
    // Callable from any thread; returns without waiting for the reader.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace keyboardHook
