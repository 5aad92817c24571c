#include "desktop/errorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <cstdio>

namespace {

// Runs `show` on the GUI thread: at once there, queued from any other thread,
// which must never wait for the GUI (a quit would wait for it in turn).
template <typename Show>
void onGuiThread(const QString& caption, const QString& text, Show show) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        return;
    }
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

} // namespace

void showErrorBox(const QString& caption, const QString& text) {
    onGuiThread(caption, text, [caption, text] {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, nullptr);
        box.exec();
    });
}

void showWarningBox(QWidget* parent, const QString& caption, const QString& text) {
    const QPointer<QWidget> owner(parent);
    onGuiThread(caption, text,
                [owner, caption, text] { QMessageBox::warning(owner.data(), caption, text); });
}
