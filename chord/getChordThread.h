#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace keyboardHook {
class Listener;
}

// Reports every key combination pressed anywhere on the desktop, as portable
// key-sequence text, until stopped. Touches no widget; `trigger` reaches
// receivers in other threads through queued delivery.
class getChordThread : public QThread {
    Q_OBJECT
    Q_DISABLE_COPY(getChordThread)

public:
    getChordThread();
    // Stops the thread if it still runs, then waits for it; never blocks for
    // long, because stop() releases a pending read.
    ~getChordThread() override;

    // Ends the listening loop: a pending read is released and reports nothing,
    // and once stop() has returned no `trigger` is emitted. Returns without
    // waiting for the thread. A stopped listener is not started again.
    void stop();

    // The pause after each report before the next read begins.
    static constexpr int pauseMs = 300;

    // True while a read is pending: a combination pressed now is reported.
    bool isListening() const { return m_listening; }
    // False where the desktop lets no program observe keys (a native Wayland
    // session); the thread then ends at once and reports nothing.
    bool canListen() const { return m_hook != nullptr; }

signals:
    void trigger(const QString& chord);

protected:
    void run() override;

private:
    // Null when the desktop offers no way to observe keys; the thread then ends at once.
    std::unique_ptr<keyboardHook::Listener> m_hook;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_listening{false};
    QMutex m_mutex; // orders emissions and pauses against stop()
    QWaitCondition m_wake;
};

// Writes the line "triggered" to the standard output.
void on_triggered();
