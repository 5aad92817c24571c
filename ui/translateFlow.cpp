#include "ui/mainPanel.h"

#include "platform/errorBox.h"
#include "platform/httpClient.h"
#include "platform/offThread.h"
#include "translation/lingoRelay.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

void App::initTranslation() {
    m_direction->addItems(lingoRelay::tranSetup);
    m_direction->setToolTip(QStringLiteral("翻译方向"));
}

void App::translate() {
    // A failure box runs its own event loop, so a click or a chord can land
    // here (or start a recognition) while a translation is still open.
    if (m_busy)
        return;
    const QString text = m_text->toPlainText();
    if (text.trimmed().isEmpty()) {
        statusBar()->showMessage(QStringLiteral("没有要翻译的文字"));
        return;
    }

    beginOperation(QStringLiteral("正在翻译……"));
    const auto languages = lingoRelay::directionLanguages(m_direction->currentText());
    lingoRelay::Outcome outcome;
    {
        const http::OperationScope scope(m_operation.get());
        runOffThread(
            [&] { outcome = lingoRelay::translate(text, languages.first, languages.second); });
    }

    // A failure keeps the previous translation: the cause goes to the status
    // bar and the box instead.
    if (outcome.ok) {
        m_result->setPlainText(outcome.text);
        statusBar()->showMessage(QStringLiteral("翻译完成"));
        emit translated(text, outcome.text);
    } else if (outcome.cancelled) {
        statusBar()->showMessage(QStringLiteral("已取消翻译，翻译结果保持原样"));
    } else {
        statusBar()->showMessage(QStringLiteral("翻译失败：") + outcome.cause);
        if (!m_closeRequested)
            showErrorBox(QStringLiteral("警告"),
                         lingoRelay::failureText + QStringLiteral("\n原因：") + outcome.cause);
    }
    endOperation();
}
