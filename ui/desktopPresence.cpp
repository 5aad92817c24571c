/*
 * Records finished recognitions in the history and announces them on the desktop when the main
 * window is out of view. keep() is the main path: it stores the entry, updates an open history
 * window, then decides on a notification. The log is owned here and lent to the history window,
 * which is created on demand and must not outlive it. Storage errors are turned into status
 * messages, so they do not stop the announcement.
 */
#include "ui/desktopPresence.h"

#include "core/failureReport.h"
#include "desktop/trayNotifier.h"
#include "platform/notifier.h"
#include "settings/historyLog.h"
#include "ui/historyWindow.h"
#include "ui/trayIcon.h"

#include <QCheckBox>
#include <QDateTime>
#include <QSystemTrayIcon>
#include <QTimer>

#include <exception>

namespace {

QString noticeBody(const RecognitionReport& report) {
    const QString firstLine = report.text.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString count = report.copied ? QStringLiteral("共 %1 行已复制到剪贴板").arg(report.lines)
                                        : QStringLiteral("共 %1 行").arg(report.lines);
    return firstLine.isEmpty() ? count : firstLine + QLatin1Char('\n') + count;
}

} // namespace

// m_tray is declared before m_notifier and so is built first, which the notifier needs because it
// is made from the tray's icon.
DesktopPresence::DesktopPresence(QWidget* window, FailureReport& report)
    : QObject(window)
    , m_window(window)
    , m_report(report)
    , m_history(std::make_unique<history::Log>())
    , m_tray(new TrayIcon(this))
    , m_notifier(makeDesktopNotifier(makeTrayNotifier(m_tray->icon()))) {}

// The history window has no parent to delete it. If it was closed already, the guarded pointer is
// null and the delete does nothing.
DesktopPresence::~DesktopPresence() {
    // It reads the log, which goes with us.
    delete m_historyWindow.data();
}

bool DesktopPresence::trayShown() const {
    return TrayIcon::available() && m_tray->icon()->isVisible();
}

void DesktopPresence::watchTray(QCheckBox* closeToTray) {
    auto update = [closeToTray] {
        // Without a tray a hidden window could not be found again.
        const QString noTray = TrayIcon::unavailableReason();
        closeToTray->setEnabled(noTray.isEmpty());
        closeToTray->setToolTip(
            noTray.isEmpty() ? QStringLiteral("关闭窗口后程序留在托盘中，快捷键仍然有效") : noTray);
    };
    update();
    // A tray may come (a panel starts late) or go; nothing tells us.
    auto* watch = new QTimer(closeToTray);
    // The timer belongs to the check box and the box is also the connection's context, so polling
    // ends with it and the captured pointer stays valid.
    connect(watch, &QTimer::timeout, closeToTray, update);
    watch->start(2000);
}

// A minimized window still counts as visible to Qt, hence the second test.
bool DesktopPresence::windowInView() const {
    return m_window->isVisible() && !m_window->isMinimized();
}

void DesktopPresence::refreshHistory() {
    if (m_historyWindow)
        m_historyWindow->refresh();
}

// An empty failure marks success. Failures are not recorded in the history, but they are announced
// like successes.
void DesktopPresence::keep(const RecognitionReport& report) {
    if (report.failure.isEmpty()) {
        history::Entry entry;
        entry.time = QDateTime::currentDateTime();
        entry.engine = report.engine;
        entry.language = report.language;
        entry.text = report.text;
        entry.thumbnail = history::thumbnailOf(report.picture);
        try {
            m_history->record(entry);
        } catch (const std::exception& e) {
            emit status(QString::fromStdString(e.what()));
        }
        // Asked even after record() threw, since the log may hold a notice either way.
        const QString notice = m_history->takeNotice();
        if (!notice.isEmpty())
            m_report.report(FailureReport::Kind::warning, QStringLiteral("历史记录"), notice);
        refreshHistory();
    }
    // Seen in the window already; elsewhere the desktop says it.
    if (windowInView())
        return;
    if (report.failure.isEmpty())
        m_notifier->notify({QStringLiteral("识别完成"), noticeBody(report), false});
    else
        m_notifier->notify({QStringLiteral("识别失败"), report.failure, true});
}

void DesktopPresence::keepTranslation(const QString& text, const QString& translation) {
    try {
        m_history->attachTranslation(text, translation);
    } catch (const std::exception& e) {
        emit status(QString::fromStdString(e.what()));
    }
    refreshHistory();
}

// Sent whether or not the window is in view, unlike the announcements in keep().
void DesktopPresence::notify(const Notice& notice) {
    m_notifier->notify(notice);
}

// An open window is brought forward rather than doubled. Closing deletes it and clears the guarded
// pointer, so the next call builds a new one.
void DesktopPresence::showHistory() {
    if (!m_historyWindow) {
        m_historyWindow = new HistoryWindow(*m_history);
        m_historyWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_historyWindow->setWindowIcon(m_window->windowIcon());
    }
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

void DesktopPresence::closeHistory() {
    if (m_historyWindow)
        m_historyWindow->close();
}
