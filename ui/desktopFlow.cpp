/*
 * Ties the main window to the tray icon, the desktop's notifications and the history.
 * initDesktop() creates these objects and connects their signals, so it has to run before the
 * other methods here, which use the members without checking them. A finished recognition arrives
 * through recognitionEnded, is recorded when it succeeded, and is announced when the window is out
 * of view. A later translation is attached to the history by its source text. The closing choice,
 * the state of the tray and m_quitting together decide whether closing the window hides it.
 */
#include "ui/mainPanel.h"

#include "platform/notifier.h"
#include "settings/historyLog.h"
#include "settings/ini.h"
#include "ui/historyWindow.h"
#include "ui/trayIcon.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QMessageBox>
#include <QStatusBar>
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

void App::initDesktop() {
    m_history = std::make_unique<history::Log>();
    m_tray = new TrayIcon(this);
    // The fallback notifier speaks through the tray's icon, so m_tray must exist before this.
    m_notifier = makeDesktopNotifier(makeTrayNotifier(m_tray->icon()));

    connect(m_tray, &TrayIcon::toggleWindowRequested, this, &App::toggleWindow);
    connect(m_tray, &TrayIcon::captureRequested, this, &App::startRecognition);
    connect(m_tray, &TrayIcon::recaptureRequested, this, &App::recaptureLastRegion);
    connect(m_tray, &TrayIcon::clipboardRequested, this, &App::recognizeClipboard);
    connect(m_tray, &TrayIcon::historyRequested, this, &App::showHistory);
    connect(m_tray, &TrayIcon::showWindowRequested, this, &App::showWindow);
    connect(m_tray, &TrayIcon::quitRequested, this, &App::quit);
    m_tray->show();

    // Set before toggled is connected below, so that loading the stored choice does not write it
    // back.
    m_closeToTray->setChecked(ini::value(ini::iniData.closeToTray, false).toBool());
    updateTrayChoice();
    // A tray may come (a panel starts late) or go; nothing tells us.
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, &App::updateTrayChoice);
    watch->start(2000);
    connect(m_closeToTray, &QCheckBox::toggled, this,
            [this](bool on) { remember(ini::iniData.closeToTray, on); });

    connect(this, &App::recognitionEnded, this, &App::keepAndAnnounce);
    // A failed write goes to the status bar and does not stop the refresh of an open history
    // window.
    connect(this, &App::translated, this, [this](const QString& text, const QString& translation) {
        try {
            m_history->attachTranslation(text, translation);
        } catch (const std::exception& e) {
            statusBar()->showMessage(QString::fromStdString(e.what()));
        }
        if (m_historyWindow)
            m_historyWindow->refresh();
    });
}

void App::updateTrayChoice() {
    // Without a tray a hidden window could not be found again.
    const QString noTray = TrayIcon::unavailableReason();
    // Only the enabled state changes. The tick stays, so the user's choice is back in force when a
    // tray returns.
    m_closeToTray->setEnabled(noTray.isEmpty());
    m_closeToTray->setToolTip(
        noTray.isEmpty() ? QStringLiteral("关闭窗口后程序留在托盘中，快捷键仍然有效") : noTray);
}

bool App::closeHides() const {
    // Asks for the tray again instead of relying on the checkbox, which can be ticked while
    // disabled and is updated just once in two seconds. The icon itself must be showing too.
    return !m_quitting && m_closeToTray->isChecked() && TrayIcon::available() &&
           m_tray->icon()->isVisible();
}

void App::keepAndAnnounce(const RecognitionReport& report) {
    // Failed recognitions are announced but not recorded.
    if (report.failure.isEmpty()) {
        history::Entry entry;
        entry.time = QDateTime::currentDateTime();
        entry.engine = report.engine;
        entry.language = report.language;
        entry.text = report.text;
        entry.thumbnail = history::thumbnailOf(report.picture);
        // A log that cannot be written must not cost the user the announcement, so the error is
        // shown and the method goes on.
        try {
            m_history->record(entry);
        } catch (const std::exception& e) {
            statusBar()->showMessage(QString::fromStdString(e.what()));
        }
        // Asked after record(), so that a notice raised while recording is shown at once.
        const QString notice = m_history->takeNotice();
        if (!notice.isEmpty())
            QMessageBox::warning(this, QStringLiteral("历史记录"), notice);
        if (m_historyWindow)
            m_historyWindow->refresh();
    }
    // Seen in the window already; elsewhere the desktop says it.
    if (isVisible() && !isMinimized())
        return;
    if (report.failure.isEmpty())
        m_notifier->notify({QStringLiteral("识别完成"), noticeBody(report), false});
    else
        m_notifier->notify({QStringLiteral("识别失败"), report.failure, true});
}

void App::showHistory() {
    if (!m_historyWindow) {
        // Made without a parent, so it is a top-level window of its own. Closing deletes it and
        // the QPointer turns null, after which the next call builds a new one.
        m_historyWindow = new HistoryWindow(*m_history);
        m_historyWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_historyWindow->setWindowIcon(windowIcon());
        connect(this, &QObject::destroyed, m_historyWindow.data(),
                [guard = m_historyWindow] { delete guard.data(); });
    }
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

void App::showWindow() {
    // Clears just the minimized bit, so a maximized window comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void App::toggleWindow() {
    if (isVisible() && !isMinimized())
        hide();
    else
        showWindow();
}

void App::quit() {
    // Must come before close(): closeHides() then answers false, and the close is not taken as a
    // wish to hide in the tray.
    m_quitting = true;
    close();
    QCoreApplication::quit();
}
