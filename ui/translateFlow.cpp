#include "ui/mainPanel.h"

#include "translation/lingoRelay.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

void App::initTranslation() {
    m_direction->addItems(lingoRelay::tranSetup);
    m_direction->setToolTip(QStringLiteral("翻译方向"));
}

void App::translate() {
    // The failure box runs its own event loop, so a click or a chord can land
    // here (or start a recognition) while a translation is still open.
    if (m_busy)
        return;
    const QString text = m_text->toPlainText();
    if (text.trimmed().isEmpty()) {
        statusBar()->showMessage(QStringLiteral("没有要翻译的文字"));
        return;
    }

    m_busy = true;
    m_translate->setEnabled(false);
    statusBar()->showMessage(QStringLiteral("正在翻译……"));
    // Show the state before the exchange blocks the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const auto languages = lingoRelay::directionLanguages(m_direction->currentText());
    const QString result = lingoRelay::googleTranEn2Cn(text, languages.first, languages.second);

    m_result->setPlainText(result);
    if (result != lingoRelay::failureText)
        emit translated(text, result);
    statusBar()->showMessage(result == lingoRelay::failureText ? QStringLiteral("翻译失败")
                                                               : QStringLiteral("翻译完成"));
    m_translate->setEnabled(true);
    m_busy = false;
}
