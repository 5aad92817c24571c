#include "ui/mainPanel.h"

#include "platform/notifier.h"
#include "recognizer/lastRegion.h"
#include "recognizer/ocr.h"
#include "recognizer/screenshot.h"

#include <QComboBox>
#include <QMessageBox>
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
    runRecognition([this, rect = *region] {
        const QImage picture = recognizer::grabRegion(rect);
        if (picture.isNull()) {
            QMessageBox::warning(this, recaptureTitle,
                                 QStringLiteral("无法重新截取上次的区域（位置 %1,%2，大小 %3×%4）："
                                                "它已不在任何屏幕上，请重新截图识别。")
                                     .arg(rect.x())
                                     .arg(rect.y())
                                     .arg(rect.width())
                                     .arg(rect.height()));
            return emptyResult();
        }
        return recognizer::ocrPicture(this, picture, m_engine->currentText(),
                                      m_language->currentText());
    });
}

void App::recognizeClipboardPicture() {
    runRecognition(
        [this] {
            const std::optional<QImage> picture = recognizer::grabClipboardPicture();
            if (!picture) {
                QMessageBox::warning(this, QStringLiteral("识别剪贴板图片"),
                                     QStringLiteral("剪贴板中没有图片：请先复制一张图片。"));
                return emptyResult();
            }
            return recognizer::ocrPicture(this, *picture, m_engine->currentText(),
                                          m_language->currentText());
        },
        false);
}
