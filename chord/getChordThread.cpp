#include "chord/getChordThread.h"

#include "platform/keyboardHook.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <cstdio>
#include <stdexcept>

getChordThread::getChordThread() {
    try {
        m_hook = std::make_unique<keyboardHook::Listener>();
    } catch (const std::runtime_error&) {
        // No display to observe: the window still takes a typed chord.
    }
}

getChordThread::~getChordThread() {
    if (isRunning())
        stop();
    wait();
}

void getChordThread::stop() {
    m_stopped = true;
    // A receiver connected directly runs on this thread while it holds the
    // mutex; it needs only the flag.
    if (QThread::currentThread() != this) {
        QMutexLocker lock(&m_mutex);
        m_wake.wakeAll();
    }
    if (m_hook)
        m_hook->stop();
}

void getChordThread::run() {
    if (!m_hook)
        return;
    while (!m_stopped) {
        const std::optional<QString> chord = m_hook->read([this] { m_listening = true; });
        m_listening = false;
        if (!chord)
            return;
        QMutexLocker lock(&m_mutex);
        if (m_stopped)
            return;
        emit trigger(*chord);
        // The pause ends early only for a stop.
        const QDeadlineTimer pause(pauseMs);
        while (!m_stopped && !pause.hasExpired())
            m_wake.wait(&m_mutex, pause);
    }
}

void on_triggered() {
    std::fputs("triggered\n", stdout);
    std::fflush(stdout);
}
