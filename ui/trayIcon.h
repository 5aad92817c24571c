#pragma once

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The icon in the desktop's system tray and its menu. It only reports what
// the user chose; the main window runs the same flows as its own buttons.
class TrayIcon : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(TrayIcon)

public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a tray to show the icon in (now).
    static bool available();
    // Why closing cannot hide the window into the tray; empty when it can.
    static QString unavailableReason();

    // Shows the icon, now or as soon as the desktop has a tray.
    void show();
    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu; }

signals:
    void toggleWindowRequested(); // a left click on the icon
    void captureRequested();
    void captureTranslateRequested();
    void recaptureRequested();
    void clipboardRequested();
    void historyRequested();
    void showWindowRequested();
    void quitRequested();

private:
    QMenu* m_menu = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
};
