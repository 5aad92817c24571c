/*
 * Shows a notice as a balloon of the tray icon, with a warning icon for failures, and asks for it
 * to stay eight seconds.
 */
#include "desktop/trayNotifier.h"

#include <QPointer>
#include <QSystemTrayIcon>

namespace {

class TrayNotifier : public Notifier {
public:
    explicit TrayNotifier(QSystemTrayIcon* tray)
        : m_tray(tray) {}

    void notify(const Notice& notice) override {
        if (!m_tray || !m_tray->isVisible())
            return;
        m_tray->showMessage(
            notice.title, notice.body,
            notice.failure ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information, 8000);
    }

private:
    // Not owned: the pointer turns null when the icon is destroyed, and later notices are dropped.
    QPointer<QSystemTrayIcon> m_tray;
};

} // namespace

std::unique_ptr<Notifier> makeTrayNotifier(QSystemTrayIcon* tray) {
    return std::make_unique<TrayNotifier>(tray);
}
