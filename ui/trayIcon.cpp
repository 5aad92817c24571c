/*
 * Builds the tray icon and turns its menu entries and left click into this class's signals. A
 * table in the constructor pairs each entry with its signal, and one loop makes the actions and
 * connects them. The icon stays hidden until show() is called.
 */
#include "ui/trayIcon.h"

#include "presets/presets.h"
#include "resources/pictures.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent)
    , m_menu(new QMenu)
    , m_icon(new QSystemTrayIcon(QIcon(img::iconPath), this)) {
    m_icon->setToolTip(presets::appName);
    const struct {
        const char* name;
        QString text;
        void (TrayIcon::*signal)();
    } entries[] = {
        {"trayCapture", QStringLiteral("截图识别"), &TrayIcon::captureRequested},
        {"trayCaptureTranslate", QStringLiteral("截图翻译"), &TrayIcon::captureTranslateRequested},
        {"trayRecapture", QStringLiteral("重新识别上次区域"), &TrayIcon::recaptureRequested},
        {"trayClipboard", QStringLiteral("识别剪贴板图片"), &TrayIcon::clipboardRequested},
        {"trayHistory", QStringLiteral("历史记录"), &TrayIcon::historyRequested},
        {"trayShow", QStringLiteral("显示主窗口"), &TrayIcon::showWindowRequested},
        {"trayQuit", QStringLiteral("退出"), &TrayIcon::quitRequested},
    };
    for (const auto& entry : entries) {
        // Tied to the signal rather than the position, so the separator stays above the quit entry
        // if rows are reordered.
        if (entry.signal == &TrayIcon::quitRequested)
            m_menu->addSeparator();
        QAction* action = m_menu->addAction(entry.text);
        action->setObjectName(QLatin1String(entry.name));
        // Queued: the menu closes before a flow hides windows or opens a dialog.
        connect(action, &QAction::triggered, this, entry.signal, Qt::QueuedConnection);
    }
    m_icon->setContextMenu(m_menu);
    // Other reasons, such as a double or middle click, are ignored here.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            emit toggleWindowRequested();
    });
}

// setContextMenu() does not take ownership, so the menu is deleted here; the icon is a child of
// this object and goes with it.
TrayIcon::~TrayIcon() {
    delete m_menu; // a menu cannot have a non-widget parent
}

bool TrayIcon::available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// Asks the desktop anew on each call, so the answer can change while the program runs.
QString TrayIcon::unavailableReason() {
    return available() ? QString()
                       : QStringLiteral("当前桌面没有系统托盘（通知区域），窗口隐藏后将无法找回，"
                                        "所以此选项不可用。");
}

void TrayIcon::show() {
    // Also without a tray now: the icon docks when a tray appears later.
    m_icon->show();
}
