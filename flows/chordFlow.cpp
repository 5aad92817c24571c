#include "flows/chordFlow.h"

#include "chord/setupUI.h"
#include "core/failureReport.h"
#include "flows/operationGate.h"
#include "settings/ini.h"

#include <QApplication>
#include <QKeySequence>

#include <exception>

namespace {

QString failureText(const ChordRole& role, const QString& text, GlobalChord::Outcome outcome) {
    switch (outcome) {
    case GlobalChord::Outcome::notAKeySequence:
        return QStringLiteral("“%1”不是有效的快捷键，请按下一个组合键，例如 Ctrl+Alt+A。")
            .arg(text);
    case GlobalChord::Outcome::needsModifier:
        return QStringLiteral("%2 %1 缺少 Ctrl、Alt 或 Meta 键，会妨碍其他程序的正常输入，"
                              "请换一个组合键。")
            .arg(text, role.what);
    case GlobalChord::Outcome::heldElsewhere:
        return QStringLiteral("%2 %1 已被其他程序占用，请换一个组合键。").arg(text, role.what);
    case GlobalChord::Outcome::unavailable:
        return QStringLiteral("当前桌面不支持全局快捷键，%2 %1 无法生效。"
                              "可以在桌面的键盘设置中把命令 veldra --%3 绑定到快捷键。")
            .arg(text, role.what, role.command);
    case GlobalChord::Outcome::refused:
        return QStringLiteral("桌面没有接受%2 %1（确认时被取消，或在系统设置中被禁用）。")
            .arg(text, role.what);
    case GlobalChord::Outcome::failed:
        return QStringLiteral("桌面的全局快捷键服务未能注册%2 %1。").arg(text, role.what);
    case GlobalChord::Outcome::noAnswer:
        return QStringLiteral("桌面的全局快捷键服务没有及时应答，%2 %1 未生效。")
            .arg(text, role.what);
    case GlobalChord::Outcome::registered:
    case GlobalChord::Outcome::pending:
        break;
    }
    return QString();
}

// The same combination, however it is written; text that is no single
// combination matches nothing (registering it fails anyway).
bool sameCombination(const QString& a, const QString& b) {
    const QKeySequence left = QKeySequence::fromString(a, QKeySequence::PortableText);
    const QKeySequence right = QKeySequence::fromString(b, QKeySequence::PortableText);
    return left.count() == 1 && left == right;
}

} // namespace

ChordRole ChordRole::capture() {
    return {ini::iniData.chord,
            QStringLiteral("capture"),
            {QStringLiteral("capture"), QStringLiteral("截图识别")},
            QStringLiteral("设置截图快捷键"),
            QStringLiteral("快捷键")};
}

ChordRole ChordRole::captureTranslate() {
    return {ini::iniData.translateChord,
            QStringLiteral("capture-translate"),
            {QStringLiteral("capture-translate"), QStringLiteral("截图翻译")},
            QStringLiteral("设置截图翻译快捷键"),
            QStringLiteral("截图翻译快捷键")};
}

ChordFlow::ChordFlow(ChordRole role, const OperationGate& gate, FailureReport& report,
                     QObject* parent)
    : QObject(parent)
    , m_role(std::move(role))
    , m_gate(gate)
    , m_report(report)
    , m_globalChord(new GlobalChord(m_role.name, this)) {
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

void ChordFlow::shareKeysWith(const ChordFlow& other) {
    m_others.append(&other);
}

void ChordFlow::start() {
    const QString stored = ini::getValue(m_role.settingsKey);
    if (!stored.isEmpty())
        request({stored, QString(), false});
}

bool ChordFlow::readyForCapture() const {
    // A recognition runs its own event loops; a key-chord window is recording
    // the chord, not using it; any other modal box (the about box) would sit
    // under the capture dialog and take all its input.
    bool recording = windowOpen();
    for (const ChordFlow* other : m_others)
        recording = recording || (other && other->windowOpen());
    return !m_gate.busy() && !recording && !QApplication::activeModalWidget();
}

bool ChordFlow::windowOpen() const {
    return m_window && m_window->isVisible();
}

bool ChordFlow::claims(const QString& text, bool orStored) const {
    return sameCombination(text, m_globalChord->chord()) ||
           (m_pending && sameCombination(text, m_pending->text)) ||
           (orStored && sameCombination(text, ini::getValue(m_role.settingsKey)));
}

const ChordFlow* ChordFlow::claimedElsewhere(const Pending& pending) const {
    // At start a stored chord counts once it is asked for, so of two equal
    // ones only the later yields. A chord the desktop would not take (bound
    // in its own settings instead) still belongs to its work.
    for (const ChordFlow* other : m_others)
        if (other && other->claims(pending.text, pending.fromWindow))
            return other;
    return nullptr;
}

QString ChordFlow::notice() const {
    if (m_globalChord->kind() != GlobalChord::Kind::desktopPortal)
        return QString();
    if (m_globalChord->support() == GlobalChord::Support::offered)
        return QStringLiteral("快捷键通过桌面的全局快捷键服务注册，桌面可能会请你确认，"
                              "也可以在桌面的快捷键设置中修改。");
    return QStringLiteral("当前桌面没有提供全局快捷键服务，这里设置的快捷键不会生效。"
                          "请在桌面的键盘设置中添加自定义快捷键，命令为：\n"
                          "veldra --%1\n"
                          "GNOME：设置 → 键盘 → 查看及自定义快捷键 → 自定义快捷键 → +\n"
                          "KDE：系统设置 → 快捷键 → 添加新的 → 命令或脚本")
        .arg(m_role.command);
}

void ChordFlow::openWindow() {
    if (m_window)
        m_window->close();
    auto* window = new setupUI(m_role.title, m_role.settingsKey);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_window = window;
    window->setNotice(notice());
    // The desktop may tell what it offers only after the window opened.
    connect(m_globalChord, &GlobalChord::supportKnown, window,
            [this, window] { window->setNotice(notice()); });
    connect(window, &setupUI::chordSignal, this, &ChordFlow::accept);
    connect(window, &setupUI::chordCleared, this, &ChordFlow::clearChord);
}

void ChordFlow::clearChord() {
    m_pending.reset();
    try {
        ini::setValue(m_role.settingsKey, QString());
    } catch (const std::exception& e) {
        m_report.report(
            FailureReport::Kind::warning, QStringLiteral("设置") + m_role.what,
            QStringLiteral("无法保存%2：%1").arg(QString::fromStdString(e.what()), m_role.what));
        return;
    }
    m_globalChord->clear();
    emit chordChanged(QString());
    emit status(QStringLiteral("已清除%1").arg(m_role.what), 5000);
}

void ChordFlow::accept(const QString& text) {
    request({text, m_globalChord->chord(), true});
}

void ChordFlow::request(const Pending& pending) {
    // One combination pressed would start both; the chord asked later yields.
    if (const ChordFlow* other = claimedElsewhere(pending))
        return refuse(pending, QStringLiteral("快捷键 %1 已用于%2，请换一个组合键。")
                                   .arg(pending.text, other->m_role.name.description));
    const GlobalChord::Outcome outcome = m_globalChord->setChord(pending.text);
    if (outcome != GlobalChord::Outcome::pending)
        return settle(pending, outcome);
    m_pending = pending;
    emit status(QStringLiteral("正在向桌面注册%2 %1……").arg(pending.text, m_role.what));
}

void ChordFlow::settle(const Pending& pending, GlobalChord::Outcome outcome) {
    if (outcome != GlobalChord::Outcome::registered)
        return refuse(pending, failureText(m_role, pending.text, outcome));
    if (pending.fromWindow)
        return store(pending);
    // The stored chord at start: nothing to store.
    if (m_globalChord->kind() == GlobalChord::Kind::desktopPortal)
        emit status(QStringLiteral("%2 %1 已在桌面注册").arg(pending.text, m_role.what), 5000);
}

void ChordFlow::refuse(const Pending& pending, const QString& message) {
    if (!pending.fromWindow) {
        emit status(message); // at start: no box in the way
        return;
    }
    QString text = message;
    if (!pending.previous.isEmpty())
        text += QStringLiteral("\n原%2 %1 仍然有效。").arg(pending.previous, m_role.what);
    m_report.report(FailureReport::Kind::warning, QStringLiteral("设置") + m_role.what, text);
}

void ChordFlow::store(const Pending& pending) {
    const QString registered = m_globalChord->chord();
    try {
        ini::setValue(m_role.settingsKey, registered);
    } catch (const std::exception& e) {
        // What works and what is stored must stay the same chord.
        if (pending.previous.isEmpty())
            m_globalChord->clear();
        else
            m_globalChord->setChord(pending.previous); // a desktop's answer to this is not awaited
        m_report.report(
            FailureReport::Kind::warning, QStringLiteral("设置") + m_role.what,
            QStringLiteral("无法保存%2：%1").arg(QString::fromStdString(e.what()), m_role.what));
        return;
    }
    emit chordChanged(registered);
    const QString shown = m_globalChord->desktopTrigger();
    emit status(
        shown.isEmpty() || shown == registered
            ? QStringLiteral("%2已设置为 %1").arg(registered, m_role.what)
            : QStringLiteral("%3已设置为 %1，桌面显示为 %2").arg(registered, shown, m_role.what),
        5000);
}
