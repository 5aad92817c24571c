#include "flows/chordFlow.h"

#include "chord/setupUI.h"
#include "core/failureReport.h"
#include "flows/operationGate.h"
#include "settings/ini.h"

#include <QApplication>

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

ChordFlow::ChordFlow(const OperationGate& gate, FailureReport& report, QObject* parent)
    : QObject(parent)
    , m_gate(gate)
    , m_report(report)
    , m_globalChord(new GlobalChord(this)) {
    connect(m_globalChord, &GlobalChord::pressed, this, [this] {
        // Judged as the press arrives, so a press made while a recognition,
        // the key-chord window or a modal box was open never starts one later.
        if (readyForCapture())
            QMetaObject::invokeMethod(this, &ChordFlow::pressed, Qt::QueuedConnection);
    });
    // A desktop's portal answers later, maybe after asking its user.
    connect(m_globalChord, &GlobalChord::settled, this, [this](GlobalChord::Outcome outcome) {
        if (!m_pending)
            return;
        const Pending pending = *m_pending;
        m_pending.reset();
        settle(pending, outcome);
    });
}

ChordFlow::~ChordFlow() {
    // Not our child (it is a window of its own), but it must not outlive us.
    delete m_window.data();
}

void ChordFlow::start() {
    const QString stored = ini::getValue(ini::iniData.chord);
    if (!stored.isEmpty())
        request({stored, QString(), false});
}

bool ChordFlow::readyForCapture() const {
    // A recognition runs its own event loops; a key-chord window is recording
    // the chord, not using it; any other modal box (the about box) would sit
    // under the capture dialog and take all its input.
    return !m_gate.busy() && !(m_window && m_window->isVisible()) &&
           !QApplication::activeModalWidget();
}

QString ChordFlow::notice() const {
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

void ChordFlow::openWindow() {
    if (m_window)
        m_window->close();
    auto* window = new setupUI;
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_window = window;
    window->setNotice(notice());
    // The desktop may tell what it offers only after the window opened.
    connect(m_globalChord, &GlobalChord::supportKnown, window,
            [this, window] { window->setNotice(notice()); });
    connect(window, &setupUI::chordSignal, this, &ChordFlow::accept);
}

void ChordFlow::accept(const QString& text) {
    request({text, m_globalChord->chord(), true});
}

void ChordFlow::request(const Pending& pending) {
    const GlobalChord::Outcome outcome = m_globalChord->setChord(pending.text);
    if (outcome != GlobalChord::Outcome::pending)
        return settle(pending, outcome);
    m_pending = pending;
    emit status(QStringLiteral("正在向桌面注册快捷键 %1……").arg(pending.text));
}

void ChordFlow::settle(const Pending& pending, GlobalChord::Outcome outcome) {
    const QString& text = pending.text;
    if (!pending.fromWindow) {
        // The stored chord at start: nothing to store, no box in the way.
        if (outcome != GlobalChord::Outcome::registered)
            emit status(failureText(text, outcome));
        else if (m_globalChord->kind() == GlobalChord::Kind::desktopPortal)
            emit status(QStringLiteral("快捷键 %1 已在桌面注册").arg(text), 5000);
        return;
    }
    if (outcome != GlobalChord::Outcome::registered) {
        QString message = failureText(text, outcome);
        if (!pending.previous.isEmpty())
            message += QStringLiteral("\n原快捷键 %1 仍然有效。").arg(pending.previous);
        m_report.report(FailureReport::Kind::warning, chordBoxTitle, message);
        return;
    }
    store(pending);
}

void ChordFlow::store(const Pending& pending) {
    const QString registered = m_globalChord->chord();
    try {
        ini::setValue(ini::iniData.chord, registered);
    } catch (const std::exception& e) {
        // What works and what is stored must stay the same chord.
        if (pending.previous.isEmpty())
            m_globalChord->clear();
        else
            m_globalChord->setChord(pending.previous); // a desktop's answer to this is not awaited
        m_report.report(FailureReport::Kind::warning, chordBoxTitle,
                        QStringLiteral("无法保存快捷键：%1").arg(QString::fromStdString(e.what())));
        return;
    }
    emit chordChanged(registered);
    const QString shown = m_globalChord->desktopTrigger();
    emit status(shown.isEmpty() || shown == registered
                    ? QStringLiteral("快捷键已设置为 %1").arg(registered)
                    : QStringLiteral("快捷键已设置为 %1，桌面显示为 %2").arg(registered, shown),
                5000);
}
