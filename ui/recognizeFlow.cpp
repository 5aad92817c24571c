#include "ui/mainPanel.h"

#include "recognizer/ocr.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

// After the window is hidden, the window manager and the programs beneath it
// need a moment to repaint, or the capture dialog freezes our window into
// its picture of the desktop.
constexpr int getOutOfTheWayMs = 250;

void letScreenSettle() {
    QEventLoop settle;
    QTimer::singleShot(getOutOfTheWayMs, &settle, &QEventLoop::quit);
    settle.exec(QEventLoop::ExcludeUserInputEvents);
}

QString statusFor(const LineList& lines) {
    if (lines.isEmpty() || lines == emptyResult())
        return QStringLiteral("没有识别到文字");
    if (lines == tooSmallResult())
        return QStringLiteral("截图范围太小");
    return QStringLiteral("识别完成，共 %1 行").arg(lines.size());
}

} // namespace

void App::initRecognition() {
    m_language->addItems(recognizer::languageDic.keys());
}

void App::startRecognition() {
    // Message boxes and the settling pause run event loops, so a click or the
    // global chord can arrive here while a recognition is still running.
    if (m_busy)
        return;
    m_busy = true;
    m_recognize->setEnabled(false);
    statusBar()->showMessage(QStringLiteral("正在识别……"));

    hide();
    letScreenSettle();
    const LineList lines =
        recognizer::ocr(this, m_engine->currentText(), m_language->currentText());
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();

    const QString text = joinLines(lines);
    m_text->setPlainText(text);
    if (m_copyResult->isChecked() && lines != emptyResult() && lines != tooSmallResult() &&
        !text.isEmpty())
        QApplication::clipboard()->setText(text);
    statusBar()->showMessage(statusFor(lines));
    m_recognize->setEnabled(true);
    m_busy = false;
}
