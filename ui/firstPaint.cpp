/*
 * Runs a callback once after a window's first paint, or after a time limit if no paint comes. A
 * helper object, child of the window, filters its events; the paint and the fallback timer both
 * lead to run(), and whichever comes first takes the callback.
 */
#include "ui/firstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, std::function<void()> then, int fallbackMs)
        : QObject(window)
        , m_then(std::move(then)) {
        window->installEventFilter(this);
        // The helper is the timer's context, so the call is dropped if the window has gone.
        QTimer::singleShot(fallbackMs, this, &FirstPaint::run);
    }
    Q_DISABLE_COPY(FirstPaint)

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The paint is still under way here; what follows it (flushing it to
        // the screen) too. Queued, `then` comes after both.
        if (event->type() == QEvent::Paint && !m_due) {
            // Keeps later paints from queueing run() again.
            m_due = true;
            QTimer::singleShot(0, this, &FirstPaint::run);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void run() {
        if (!m_then)
            return;
        // Moved to a local so that the callback survives even if it destroys the window, and this
        // helper with it. The member is then emptied explicitly, since a moved-from std::function
        // has no specified content; the other timer finds it empty and returns.
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        deleteLater();
        then();
    }

    std::function<void()> m_then;
    bool m_due = false;
};

} // namespace

void afterFirstPaint(QWidget* window, std::function<void()> then, int fallbackMs) {
    new FirstPaint(window, std::move(then), fallbackMs);
}
