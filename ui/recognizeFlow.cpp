#include "ui/mainPanel.h"

#include "engines/localReader.h"
#include "engines/offlineReader.h"
#include "platform/errorBox.h"
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "recognizer/captureLauncher.h"
#include "recognizer/lastRegion.h"
#include "recognizer/ocr.h"
#include "recognizer/pictureInput.h"
#include "recognizer/screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <optional>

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
    const recognizer::LastRecognition& last = recognizer::lastRecognition();
    if (last.cancelled)
        return QStringLiteral("已取消识别（%1），文本框保持原样").arg(last.cause);
    if (!last.cause.isEmpty())
        return QStringLiteral("识别失败：%1，文本框保持原样").arg(last.cause);
    if (lines.isEmpty() || lines == emptyResult())
        return QStringLiteral("没有识别到文字，文本框保持原样");
    if (lines == tooSmallResult())
        return QStringLiteral("截图范围太小");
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
            localReader::preloadInBackground(m_language->currentText());
    };
    QTimer::singleShot(0, this, [this, preload] {
        preload();
        connect(m_engine, &QComboBox::currentTextChanged, this, preload);
        connect(m_language, &QComboBox::currentTextChanged, this, preload);
    });
}

void App::startRecognition() {
    // Message boxes and the settling pause run event loops, so a click or the
    // global chord can arrive here while a recognition is still running.
    if (m_busy)
        return;
    beginOperation(QStringLiteral("正在截图……"));

    const WindowState was = getOutOfTheWay();
    const recognizer::CaptureOutcome outcome = recognizer::capture();
    comeBack(was);
    // Kept for 重新识别上次区域, whatever becomes of this picture.
    if (outcome == recognizer::CaptureOutcome::chosen)
        recognizer::rememberRegionFromClipboard();
    // Only a chosen region is read from the clipboard: after a cancel it holds
    // whatever it held before, which the user did not choose to send.
    if (outcome != recognizer::CaptureOutcome::chosen || m_operation->isCancelled()) {
        statusBar()->showMessage(outcome == recognizer::CaptureOutcome::unavailable
                                     ? QStringLiteral("截图窗口无法打开，已取消识别")
                                     : QStringLiteral("已取消识别，文本框保持原样"));
        endOperation();
        return;
    }
    std::optional<QImage> picture;
    try {
        picture = recognizer::grabClipboardPicture();
    } catch (const pictureInput::Refused& e) {
        endOperation();
        refusePicture(e.message());
        return;
    }
    if (!picture) {
        statusBar()->showMessage(QStringLiteral("没有得到截图，文本框保持原样"));
        endOperation();
        return;
    }
    recognizeNow(*picture);
}

App::WindowState App::getOutOfTheWay() {
    // Started from the tray, the chord or a command while the window was
    // hidden or minimised: it stays so, and a notification brings the result.
    WindowState was;
    was.shown = isVisible() && !isMinimized();
    was.minimized = isVisible() && isMinimized();
    hide();
    letScreenSettle();
    return was;
}

void App::comeBack(const WindowState& was) {
    if (m_closeRequested)
        return;
    if (was.shown) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    } else if (was.minimized) {
        showMinimized();
    }
}

void App::recognizeNow(const QImage& picture) {
    statusBar()->showMessage(QStringLiteral("正在识别……"));
    LineList lines;
    {
        const http::OperationScope scope(m_operation.get());
        lines = recognizer::recognizeImage(this, picture, m_engine->currentText(),
                                           m_language->currentText());
    }

    // A cancelled recognition or a failure answers with nothing to show: keep
    // whatever the user had in the text area (recognised or typed).
    const bool recognised = !lines.isEmpty() && lines != emptyResult();
    const QString text = joinLines(lines);
    if (recognised)
        m_text->setPlainText(text);
    const bool copied =
        m_copyResult->isChecked() && recognised && lines != tooSmallResult() && !text.isEmpty();
    if (copied)
        QApplication::clipboard()->setText(text);
    QString status = statusFor(lines);
    // Said once: why the offline engine reads with Tesseract instead of PP-OCR.
    if (const QString notice = localReader::takeNotice(); !notice.isEmpty())
        status += QStringLiteral("；") + notice;
    statusBar()->showMessage(status);
    endOperation();

    // Kept in the history and announced; a cancel is neither.
    const recognizer::LastRecognition& last = recognizer::lastRecognition();
    if (last.cancelled || (!recognised && last.cause.isEmpty()))
        return;
    RecognitionReport report;
    report.engine = last.engine;
    report.language = m_language->currentText();
    report.picture = last.picture;
    if (!recognised)
        report.failure = last.cause;
    else if (lines == tooSmallResult())
        report.failure = text;
    else {
        report.text = text;
        report.lines = lines.size();
        report.copied = copied;
    }
    emit recognitionEnded(report);
}

void App::refusePicture(const QString& message) {
    statusBar()->showMessage(message);
    showWarningBox(this, QStringLiteral("警告"), message);
}
