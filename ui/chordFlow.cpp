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
        return QStringLiteral("当前桌面不支持全局快捷键，快捷键 %1 无法生效。").arg(text);
    case GlobalChord::Outcome::registered:
        break;
    }
    return QString();
}

} // namespace

void App::initChord() {
    m_globalChord = new GlobalChord(this);
    connect(this, &App::chordPressed, this, &App::startRecognition);
    connect(m_globalChord, &GlobalChord::pressed, this, [this] {
        // Judged as the press arrives: a recognition runs its own event loops;
        // a key-chord window is recording the chord, not using it; any other
        // modal box (the about box) would sit under the capture dialog and
        // take all its input. A press made then must not start a recognition
        // once they are gone.
        if (m_busy || (m_chordWindow && m_chordWindow->isVisible()) ||
            QApplication::activeModalWidget())
            return;
        // Queued: the capture dialog runs event loops, which must not run
        // inside the native event filter that reported the press.
        QMetaObject::invokeMethod(this, &App::chordPressed, Qt::QueuedConnection);
    });

    const QString stored = ini::getValue(ini::iniData.chord);
    if (stored.isEmpty())
        return;
    const GlobalChord::Outcome outcome = m_globalChord->setChord(stored);
    if (outcome != GlobalChord::Outcome::registered)
        statusBar()->showMessage(failureText(stored, outcome));
}

void App::openChordWindow() {
    if (m_chordWindow)
        m_chordWindow->close();
    auto* window = new setupUI;
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_chordWindow = window;
    connect(window, &setupUI::chordSignal, this, &App::acceptChord);
    // Not a child (it is a window of its own), but it must not outlive us.
    connect(this, &QObject::destroyed, window,
            [guard = QPointer<setupUI>(window)] { delete guard.data(); });
}

void App::acceptChord(const QString& text) {
    const QString previous = m_globalChord->chord();
    const GlobalChord::Outcome outcome = m_globalChord->setChord(text);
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
            m_globalChord->setChord(previous);
        QMessageBox::warning(
            this, chordBoxTitle,
            QStringLiteral("无法保存快捷键：%1").arg(QString::fromStdString(e.what())));
        return;
    }
    m_chordLabel->setText(registered);
    statusBar()->showMessage(QStringLiteral("快捷键已设置为 %1").arg(registered), 5000);
}
