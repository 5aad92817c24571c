#include "ui/mainPanel.h"

#include "chord/setupUI.h"
#include "platform/globalChord.h"
#include "settings/ini.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

#include <exception>

namespace {

const QString chordBoxTitle = QStringLiteral("设置快捷键");

QString failureText(const QString& text, GlobalChord::Outcome outcome) {
    switch (outcome) {
    case GlobalChord::Outcome::notAKeySequence:
        return QStringLiteral("“%1”不是有效的快捷键，请按下一个组合键，例如 Ctrl+Alt+A。")
            .arg(text);
    case GlobalChord::Outcome::needsModifier:
        return QStringLiteral("快捷键 %1 缺少 Ctrl、Alt 或 Meta 键，会妨碍其他程序的正常输入，"
                              "请换一个组合键。")
            .arg(text);
    case GlobalChord::Outcome::heldElsewhere:
        return QStringLiteral("快捷键 %1 已被其他程序占用，请换一个组合键。").arg(text);
    case GlobalChord::Outcome::unavailable:
        return QStringLiteral("当前桌面不支持全局快捷键，快捷键 %1 无法生效。"
                              "可以在桌面的键盘设置中把命令 veldra --capture 绑定到快捷键。")
            .arg(text);
    case GlobalChord::Outcome::refused:
        return QStringLiteral("桌面没有接受快捷键 %1（确认时被取消，或在系统设置中被禁用）。")
            .arg(text);
    case GlobalChord::Outcome::failed:
        return QStringLiteral("桌面的全局快捷键服务未能注册快捷键 %1。").arg(text);
    case GlobalChord::Outcome::noAnswer:
        return QStringLiteral("桌面的全局快捷键服务没有及时应答，快捷键 %1 未生效。").arg(text);
    case GlobalChord::Outcome::registered:
    case GlobalChord::Outcome::pending:
        break;
    }
    return QString();
}

} // namespace

void App::initChord() {
    m_globalChord = new GlobalChord(this);
    connect(this, &App::chordPressed, this, &App::startRecognition);
    connect(m_globalChord, &GlobalChord::pressed, this, [this] {
        // Judged as the press arrives, so a press made while a recognition,
        // the key-chord window or a modal box was open never starts one later.
        if (!readyForCapture())
            return;
        // Queued: the capture dialog runs event loops, which must not run
        // inside the native event filter that reported the press.
        QMetaObject::invokeMethod(this, &App::chordPressed, Qt::QueuedConnection);
    });

    // A desktop's portal answers later, maybe after asking its user.
    connect(m_globalChord, &GlobalChord::settled, this, [this](GlobalChord::Outcome outcome) {
        if (!m_pendingChord)
            return;
        const PendingChord pending = *m_pendingChord;
        m_pendingChord.reset();
        settleChord(pending, outcome);
    });

    const QString stored = ini::getValue(ini::iniData.chord);
    if (!stored.isEmpty())
        registerChord({stored, QString(), false});
}

QString App::chordNotice() const {
    if (m_globalChord->kind() != GlobalChord::Kind::desktopPortal)
        return QString();
    if (m_globalChord->support() == GlobalChord::Support::offered)
        return QStringLiteral("快捷键通过桌面的全局快捷键服务注册，桌面可能会请你确认，"
                              "也可以在桌面的快捷键设置中修改。");
    return QStringLiteral("当前桌面没有提供全局快捷键服务，这里设置的快捷键不会生效。"
                          "请在桌面的键盘设置中添加自定义快捷键，命令为：\n"
                          "veldra --capture\n"
                          "GNOME：设置 → 键盘 → 查看及自定义快捷键 → 自定义快捷键 → +\n"
                          "KDE：系统设置 → 快捷键 → 添加新的 → 命令或脚本");
}

void App::registerChord(const PendingChord& request) {
    const GlobalChord::Outcome outcome = m_globalChord->setChord(request.text);
    if (outcome != GlobalChord::Outcome::pending)
        return settleChord(request, outcome);
    m_pendingChord = request;
    statusBar()->showMessage(QStringLiteral("正在向桌面注册快捷键 %1……").arg(request.text));
}

void App::openChordWindow() {
    if (m_chordWindow)
        m_chordWindow->close();
    auto* window = new setupUI;
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_chordWindow = window;
    window->setNotice(chordNotice());
    // The desktop may tell what it offers only after the window opened.
    connect(m_globalChord, &GlobalChord::supportKnown, window,
            [this, window] { window->setNotice(chordNotice()); });
    connect(window, &setupUI::chordSignal, this, &App::acceptChord);
    // Not a child (it is a window of its own), but it must not outlive us.
    connect(this, &QObject::destroyed, window,
            [guard = QPointer<setupUI>(window)] { delete guard.data(); });
}

void App::acceptChord(const QString& text) {
    registerChord({text, m_globalChord->chord(), true});
}

void App::settleChord(const PendingChord& request, GlobalChord::Outcome outcome) {
    const QString& text = request.text;
    const QString& previous = request.previous;
    if (!request.fromWindow) {
        // The stored chord at start: nothing to store, no box in the way.
        if (outcome != GlobalChord::Outcome::registered)
            statusBar()->showMessage(failureText(text, outcome));
        else if (m_globalChord->kind() == GlobalChord::Kind::desktopPortal)
            statusBar()->showMessage(QStringLiteral("快捷键 %1 已在桌面注册").arg(text), 5000);
        return;
    }
    if (outcome != GlobalChord::Outcome::registered) {
        QString message = failureText(text, outcome);
        if (!previous.isEmpty())
            message += QStringLiteral("\n原快捷键 %1 仍然有效。").arg(previous);
        QMessageBox::warning(this, chordBoxTitle, message);
        return;
    }
    const QString registered = m_globalChord->chord();
    try {
        ini::setValue(ini::iniData.chord, registered);
    } catch (const std::exception& e) {
        // What works and what is stored must stay the same chord.
        if (previous.isEmpty())
            m_globalChord->clear();
        else
            m_globalChord->setChord(previous); // a desktop's answer to this is not awaited
        QMessageBox::warning(
            this, chordBoxTitle,
            QStringLiteral("无法保存快捷键：%1").arg(QString::fromStdString(e.what())));
        return;
    }
    m_chordLabel->setText(registered);
    const QString shown = m_globalChord->desktopTrigger();
    statusBar()->showMessage(
        shown.isEmpty() || shown == registered
            ? QStringLiteral("快捷键已设置为 %1").arg(registered)
            : QStringLiteral("快捷键已设置为 %1，桌面显示为 %2").arg(registered, shown),
        5000);
}
