#pragma once

#include "flows/recognitionReport.h"

#include <QObject>
#include <QPointer>

#include <memory>

class FailureReport;
class HistoryWindow;
class Notifier;
class QCheckBox;
class QWidget;
class TrayIcon;
struct Notice;
namespace history {
class Log;
}

// Where the program shows itself outside its main window: the tray icon, the
// desktop's notifications and the history (its log and its window).
class DesktopPresence : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(DesktopPresence)

public:
    // `window`: the main window, whose visibility decides what is announced;
    // `report` takes the history's own failures.
    DesktopPresence(QWidget* window, FailureReport& report);
    ~DesktopPresence() override;

    // Not shown until the caller shows it (it asks D-Bus for a tray).
    TrayIcon* tray() const { return m_tray; }
    // Whether a hidden window could be found again through the tray now.
    bool trayShown() const;
    // Keeps `closeToTray` usable only while there is a tray, as trays come and go.
    void watchTray(QCheckBox* closeToTray);

    // A finished recognition: kept in the history, and announced while the
    // window is out of view.
    void keep(const RecognitionReport& report);
    void keepTranslation(const QString& text, const QString& translation);
    void notify(const Notice& notice);
    void showHistory();
    void closeHistory();

signals:
    void status(const QString& text, int timeout = 0);

private:
    bool windowInView() const;
    void refreshHistory();

    QWidget* m_window;
    FailureReport& m_report;
    std::unique_ptr<history::Log> m_history;
    TrayIcon* m_tray = nullptr;
    std::unique_ptr<Notifier> m_notifier;
    QPointer<HistoryWindow> m_historyWindow;
};
