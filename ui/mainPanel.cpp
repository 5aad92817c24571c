#include "ui/mainPanel.h"

#include "platform/httpClient.h"
#include "platform/notifier.h"
#include "presets/presets.h"
#include "resources/pictures.h"
#include "settings/historyLog.h"
#include "settings/ini.h"
#include "ui/historyWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <stdexcept>

App::App() {
    init();
    show();
}

App::~App() = default;

void App::init() {
    setWindowTitle(presets::appName);
    setWindowIcon(QIcon(img::iconPath));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* recognizeRow = new QHBoxLayout;
    m_engine = new QComboBox(central);
    m_engine->setObjectName(QStringLiteral("engine"));
    m_engine->addItems({presets::ocrName::baiduOcr, presets::ocrName::uploadReader,
                        presets::ocrName::signedReader});
    m_engine->setToolTip(QStringLiteral("识别引擎"));
    m_language = new QComboBox(central);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->setToolTip(QStringLiteral("识别语言"));
    m_recognize = new QPushButton(QStringLiteral("截图识别"), central);
    m_recognize->setObjectName(QStringLiteral("recognize"));
    m_recognize->setDefault(true);
    recognizeRow->addWidget(new QLabel(QStringLiteral("引擎"), central));
    recognizeRow->addWidget(m_engine);
    recognizeRow->addWidget(new QLabel(QStringLiteral("语言"), central));
    recognizeRow->addWidget(m_language);
    m_recapture = new QPushButton(QStringLiteral("重新识别上次区域"), central);
    m_recapture->setObjectName(QStringLiteral("recapture"));
    m_recapture->setToolTip(QStringLiteral("不打开截图框，再次识别上次选定的屏幕区域"));
    recognizeRow->addStretch();
    recognizeRow->addWidget(m_recapture);
    m_clipboard = new QPushButton(QStringLiteral("识别剪贴板图片"), central);
    m_clipboard->setObjectName(QStringLiteral("recognizeClipboard"));
    m_open = new QPushButton(QStringLiteral("打开图片"), central);
    m_open->setObjectName(QStringLiteral("openPicture"));
    m_open->setToolTip(QStringLiteral("识别一个图片文件；也可以把图片拖到窗口上"));
    recognizeRow->addWidget(m_clipboard);
    recognizeRow->addWidget(m_open);
    recognizeRow->addWidget(m_recognize);
    layout->addLayout(recognizeRow);

    m_text = new QPlainTextEdit(central);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setPlaceholderText(QStringLiteral("识别结果会显示在这里，也可以直接输入要翻译的文字"));
    layout->addWidget(m_text, 3);

    auto* translateRow = new QHBoxLayout;
    m_direction = new QComboBox(central);
    m_direction->setObjectName(QStringLiteral("direction"));
    m_translate = new QPushButton(QStringLiteral("翻译"), central);
    m_translate->setObjectName(QStringLiteral("translate"));
    translateRow->addWidget(new QLabel(QStringLiteral("翻译方向"), central));
    translateRow->addWidget(m_direction);
    translateRow->addStretch();
    translateRow->addWidget(m_translate);
    layout->addLayout(translateRow);

    m_result = new QPlainTextEdit(central);
    m_result->setObjectName(QStringLiteral("result"));
    m_result->setReadOnly(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_result->setPlaceholderText(QStringLiteral("翻译结果"));
    layout->addWidget(m_result, 2);

    auto* bottomRow = new QHBoxLayout;
    m_chordButton = new QPushButton(QStringLiteral("设置快捷键"), central);
    m_chordButton->setObjectName(QStringLiteral("chordButton"));
    m_chordLabel = new QLabel(central);
    m_chordLabel->setObjectName(QStringLiteral("chordLabel"));
    m_copyResult = new QCheckBox(QStringLiteral("识别结果复制到剪贴板"), central);
    m_copyResult->setObjectName(QStringLiteral("copyResult"));
    auto* about = new QPushButton(QStringLiteral("关于"), central);
    about->setObjectName(QStringLiteral("about"));
    bottomRow->addWidget(m_chordButton);
    bottomRow->addWidget(m_chordLabel);
    bottomRow->addStretch();
    bottomRow->addWidget(m_copyResult);
    layout->addLayout(bottomRow);

    auto* desktopRow = new QHBoxLayout;
    m_closeToTray = new QCheckBox(QStringLiteral("关闭窗口时最小化到托盘"), central);
    m_closeToTray->setObjectName(QStringLiteral("closeToTray"));
    auto* historyButton = new QPushButton(QStringLiteral("历史记录"), central);
    historyButton->setObjectName(QStringLiteral("history"));
    desktopRow->addWidget(m_closeToTray);
    desktopRow->addStretch();
    desktopRow->addWidget(historyButton);
    desktopRow->addWidget(about);
    layout->addLayout(desktopRow);

    setCentralWidget(central);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 0); // how long the service takes is unknown
    m_progress->setMaximumWidth(120);
    m_progress->hide();
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->hide();
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_cancel);
    QString notice = ini::startNotice();
    if (notice.isEmpty())
        notice = presets::deploymentNotice();
    statusBar()->showMessage(notice.isEmpty() ? QStringLiteral("就绪") : notice);
    // Pictures dropped anywhere, the text areas included, are recognised.
    setAcceptDrops(true);
    for (QPlainTextEdit* area : {m_text, m_result})
        area->viewport()->installEventFilter(this);
    resize(560, 460);

    connect(m_recognize, &QPushButton::clicked, this, &App::startRecognition);
    connect(m_recapture, &QPushButton::clicked, this, &App::recaptureLastRegion);
    connect(m_clipboard, &QPushButton::clicked, this, &App::recognizeClipboard);
    connect(m_open, &QPushButton::clicked, this, &App::openPicture);
    connect(m_cancel, &QPushButton::clicked, this, &App::cancelOperation);
    connect(m_translate, &QPushButton::clicked, this, &App::translate);
    connect(m_chordButton, &QPushButton::clicked, this, &App::openChordWindow);
    connect(about, &QPushButton::clicked, this, &App::showAbout);
    connect(historyButton, &QPushButton::clicked, this, &App::showHistory);

    initRecognition();
    initTranslation();
    initChord();
    initDesktop();
    restoreChoices();
    connect(m_engine, &QComboBox::currentTextChanged, this,
            [this](const QString& v) { remember(ini::iniData.engine, v); });
    connect(m_language, &QComboBox::currentTextChanged, this,
            [this](const QString& v) { remember(ini::iniData.language, v); });
    connect(m_direction, &QComboBox::currentTextChanged, this,
            [this](const QString& v) { remember(ini::iniData.direction, v); });
    connect(m_copyResult, &QCheckBox::toggled, this,
            [this](bool on) { remember(ini::iniData.copyResult, on); });
}

void App::restoreChoices() {
    auto pick = [](QComboBox* box, const QString& stored) {
        const int index = box->findText(stored);
        if (index >= 0)
            box->setCurrentIndex(index);
    };
    pick(m_engine, ini::getValue(ini::iniData.engine));
    pick(m_language, ini::getValue(ini::iniData.language));
    pick(m_direction, ini::getValue(ini::iniData.direction));
    m_copyResult->setChecked(ini::value(ini::iniData.copyResult, true).toBool());
    m_chordLabel->setText(ini::getValue(ini::iniData.chord));
    restoreGeometry(ini::value(ini::iniData.geometry).toByteArray());
}

void App::remember(const QString& key, const QVariant& value) {
    try {
        ini::setValue(key, value);
    } catch (const std::exception& e) {
        statusBar()->showMessage(QString::fromStdString(e.what()));
    }
}

void App::saveChoices() {
    remember(ini::iniData.geometry, saveGeometry());
}

void App::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        // The running call ends at once; endOperation() closes us then.
        m_closeRequested = true;
        cancelOperation();
        hide();
        event->ignore();
        return;
    }
    m_closeRequested = false;
    saveChoices();
    if (closeHides()) {
        // In the tray: closing the history window later must not end the program.
        QApplication::setQuitOnLastWindowClosed(false);
        hide();
        event->ignore();
        return;
    }
    // Closing still ends the program: no window of ours stays behind.
    QApplication::setQuitOnLastWindowClosed(true);
    if (m_historyWindow)
        m_historyWindow->close();
    QMainWindow::closeEvent(event);
}

void App::beginOperation(const QString& status) {
    m_busy = true;
    m_operation = std::make_unique<http::Operation>();
    for (QPushButton* button : {m_recognize, m_recapture, m_clipboard, m_open, m_translate})
        button->setEnabled(false);
    m_progress->show();
    m_cancel->setEnabled(true);
    m_cancel->show();
    statusBar()->showMessage(status);
}

void App::endOperation() {
    for (QPushButton* button : {m_recognize, m_recapture, m_clipboard, m_open, m_translate})
        button->setEnabled(true);
    m_progress->hide();
    m_cancel->hide();
    m_operation.reset();
    m_busy = false;
    if (m_closeRequested)
        QTimer::singleShot(0, this, &QWidget::close);
}

void App::cancelOperation() {
    if (!m_operation)
        return;
    m_operation->cancel();
    m_cancel->setEnabled(false);
    statusBar()->showMessage(QStringLiteral("正在取消……"));
}

void App::showAbout() {
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("关于"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = new QLabel(presets::appName, &dialog);
    name->setObjectName(QStringLiteral("appName"));
    auto* card = new QLabel(&dialog);
    card->setPixmap(QPixmap(followCard::cardPath));
    card->setAlignment(Qt::AlignCenter);
    auto* caption =
        new QLabel(presets::adWords + QStringLiteral("：") + presets::wechatNum, &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(name, 0, Qt::AlignCenter);
    layout->addWidget(card, 0, Qt::AlignCenter);
    layout->addWidget(caption, 0, Qt::AlignCenter);
    layout->addWidget(buttons);
    dialog.exec();
}
