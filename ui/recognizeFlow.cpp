#include "ui/mainPanel.h"

#include "engines/offlineReader.h"
#include "presets/presets.h"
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

QString hostOf(const QString& engine) {
    const presets::Deployment& d = presets::deployment();
    if (engine == presets::ocrName::baiduOcr)
        return d.baiduHost;
    if (engine == presets::ocrName::uploadReader)
        return d.sogouHost;
    return d.tencentHost;
}

QString statusFor(const LineList& lines) {
    if (lines.isEmpty() || lines == emptyResult())
        return QStringLiteral("没有识别到文字，文本框保持原样");
    if (lines == tooSmallResult())
        return QStringLiteral("截图范围太小");
    const recognizer::LastRecognition& last = recognizer::lastRecognition();
    const QString where = last.engine == offlineReader::engineName
                              ? QStringLiteral("图片未离开本机")
                              : QStringLiteral("图片已发送到 %1").arg(hostOf(last.engine));
    return QStringLiteral("%1 识别完成，共 %2 行，用时 %3 秒，%4")
        .arg(last.engine)
        .arg(lines.size())
        .arg(last.seconds, 0, 'f', 2)
        .arg(where);
}

} // namespace

void App::initRecognition() {
    m_language->addItems(recognizer::languageDic.keys());
    m_engine->addItem(offlineReader::engineName);
    // Out of the box, without keys for any online service: the engine that needs none.
    if (!presets::deployment().hasOnlineCredentials())
        m_engine->setCurrentText(offlineReader::engineName);

    // Once the window is up (and the stored choices restored), load the offline
    // model in the background so the first recognition does not wait for it.
    auto preload = [this] {
        if (m_engine->currentText() == offlineReader::engineName)
            offlineReader::preloadInBackground(m_language->currentText());
    };
    QTimer::singleShot(0, this, [this, preload] {
        preload();
        connect(m_engine, &QComboBox::currentTextChanged, this, preload);
        connect(m_language, &QComboBox::currentTextChanged, this, preload);
    });
}

void App::startRecognition() {
    runRecognition([this] {
        return recognizer::ocr(this, m_engine->currentText(), m_language->currentText());
    });
}

void App::runRecognition(const std::function<LineList()>& read, bool outOfTheWay) {
    // Message boxes and the settling pause run event loops, so a click or the
    // global chord can arrive here while a recognition is still running.
    if (m_busy)
        return;
    m_busy = true;
    m_recognize->setEnabled(false);
    statusBar()->showMessage(QStringLiteral("正在识别……"));

    // Started from the tray or the chord while the window was hidden or
    // minimised: it stays so, and a notification brings the result.
    const bool wasShown = isVisible() && !isMinimized();
    const bool wasMinimized = isVisible() && isMinimized();
    if (outOfTheWay) {
        hide();
        letScreenSettle();
    }
    const LineList lines = read();
    if (wasShown) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    } else if (wasMinimized) {
        showMinimized();
    }

    // A cancelled capture or a failure answers with nothing to show: keep
    // whatever the user had in the text area (recognised or typed).
    const bool recognised = !lines.isEmpty() && lines != emptyResult();
    const QString text = joinLines(lines);
    if (recognised)
        m_text->setPlainText(text);
    const bool copied =
        m_copyResult->isChecked() && recognised && lines != tooSmallResult() && !text.isEmpty();
    if (copied)
        QApplication::clipboard()->setText(text);
    statusBar()->showMessage(statusFor(lines));
    if (recognised) {
        RecognitionReport report;
        report.engine = recognizer::lastRecognition().engine;
        report.language = m_language->currentText();
        report.picture = recognizer::lastRecognition().picture;
        if (lines == tooSmallResult()) {
            report.failure = text;
        } else {
            report.text = text;
            report.lines = lines.size();
            report.copied = copied;
        }
        emit recognitionEnded(report);
    }
    m_recognize->setEnabled(true);
    m_busy = false;
}
