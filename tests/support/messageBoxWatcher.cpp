/*
 * Filters the application's events for as long as the watcher lives, noting each QMessageBox when
 * it is shown and answering it with Ok from the event loop.
 */
#include "tests/support/messageBoxWatcher.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace testSupport {

MessageBoxWatcher::MessageBoxWatcher() {
    qApp->installEventFilter(this);
}

MessageBoxWatcher::~MessageBoxWatcher() {
    qApp->removeEventFilter(this);
}

QStringList MessageBoxWatcher::titles() const {
    QStringList result;
    for (const Box& b : m_boxes)
        result << b.title;
    return result;
}

bool MessageBoxWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            m_boxes.append(
                {box->windowTitle(), box->text(), box->icon(), box->parentWidget() != nullptr});
            QPointer<QMessageBox> guard(box);
            // The Show event arrives before exec() enters its own loop, so the answer waits for a
            // zero timer that fires inside that loop.
            QTimer::singleShot(0, box, [guard] {
                if (guard)
                    guard->done(QMessageBox::Ok);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace testSupport
