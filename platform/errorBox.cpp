/*
 * Shows message boxes from whichever thread asks, by running a closure on the GUI thread and
 * holding the caller until the box closes, or prints to standard error when there is no
 * QApplication.
 */
#include "platform/errorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <cstdio>

namespace {

// Runs `show` on the GUI thread and waits for it.
template <typename Show>
void onGuiThread(const QString& caption, const QString& text, Show show) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        return;
    }
    // A blocking queued call to the caller's own thread would deadlock, hence the direct call.
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
}

} // namespace

void showErrorBox(const QString& caption, const QString& text) {
    onGuiThread(caption, text, [&] {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, nullptr);
        box.exec();
    });
}

void showWarningBox(QWidget* parent, const QString& caption, const QString& text) {
    // The parent may be destroyed while a worker waits its turn; the pointer then reads null and
    // the box has no owner.
    const QPointer<QWidget> owner(parent);
    onGuiThread(caption, text, [&] { QMessageBox::warning(owner.data(), caption, text); });
}
