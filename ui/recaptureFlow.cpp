/*
 * Captures the remembered region again without asking the user to choose, then hands the picture
 * to recognizeNow(). The window is out of the way only while the shot is taken. Once the operation
 * has begun, the early exits here end it themselves; on the last path recognizeNow() does.
 */
#include "ui/mainPanel.h"

#include "platform/errorBox.h"
#include "platform/httpClient.h"
#include "platform/notifier.h"
#include "recognizer/lastRegion.h"

#include <QStatusBar>

namespace {

const QString recaptureTitle = QStringLiteral("重新识别上次区域");

} // namespace

void App::recaptureLastRegion() {
    if (m_busy)
        return;
    const std::optional<QRect> region = recognizer::lastRegion();
    if (!region) {
        const QString text = QStringLiteral("还没有截图区域：请先用“截图识别”选择一次区域。");
        statusBar()->showMessage(text);
        if (!isVisible() || isMinimized())
            m_notifier->notify({recaptureTitle, text, true});
        return;
    }
    beginOperation(QStringLiteral("正在截图……"));
    const WindowState was = getOutOfTheWay();
    const recognizer::RegionShot shot = recognizer::grabRegion(*region);
    comeBack(was);
    // Tested before the picture, so a cancelled shot that is also null counts as a cancel and
    // opens no box.
    if (m_operation->isCancelled()) {
        statusBar()->showMessage(QStringLiteral("已取消识别，文本框保持原样"));
        endOperation();
        return;
    }
    if (shot.picture.isNull()) {
        const QString text = QStringLiteral("无法重新截取上次的区域：") + shot.error;
        statusBar()->showMessage(text);
        endOperation();
        // A hidden or minimised window shows no status bar, so the message also goes out as a
        // notification.
        if (!isVisible() || isMinimized())
            m_notifier->notify({recaptureTitle, text, true});
        else if (!m_closeRequested)
            showWarningBox(this, recaptureTitle, text);
        return;
    }
    recognizeNow(shot.picture);
}
