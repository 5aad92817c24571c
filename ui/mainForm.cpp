#include "ui/mainForm.h"

#include "identifiers/direction.h"
#include "identifiers/engine.h"
#include "identifiers/translationService.h"
#include "presets/presets.h"
#include "translation/lingoRelay.h"
#include "ui/languageChooser.h"
#include "ui/longLines.h"
#include "ui/textMeasure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so it can be created, named and stored in a member in one
// expression.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    return named(new QPushButton(text, parent), name);
}

} // namespace

void MainForm::build(QMainWindow* window) {
    auto* central = new QWidget(window);
    auto* layout = new QVBoxLayout(central);

    auto* recognizeRow = new QHBoxLayout;
    engine = named(new QComboBox(central), "engine");
    // Labels to show, identifiers as item data: what is stored and compared.
    for (const ids::Engine id :
         {ids::Engine::baidu, ids::Engine::sogou, ids::Engine::tencent, ids::Engine::offline})
        engine->addItem(ids::labelOf(id), ids::idOf(id));
    // Out of the box, without keys for any online service: the engine that needs none.
    if (!presets::deployment().hasOnlineCredentials())
        engine->setCurrentIndex(engine->findData(ids::idOf(ids::Engine::offline)));
    engine->setToolTip(QStringLiteral("识别引擎"));
    language = named(new QComboBox(central), "language");
    new LanguageChooser(engine, language);
    language->setToolTip(QStringLiteral("识别语言"));
    textLayout = named(new QComboBox(central), "layout");
    for (const ids::Layout id : ids::allLayouts())
        textLayout->addItem(ids::labelOf(id), ids::idOf(id));
    // The online services answer with lines of their own, which stay as they are.
    const auto layoutApplies = [this] {
        const bool offline = !ids::isOnline(chosenEngine());
        textLayout->setEnabled(offline);
        textLayout->setToolTip(
            offline ? QStringLiteral("排版：自动按阅读顺序分行，合并段落把段落连成一行，"
                                     "保留排版保留缩进和空行，表格用制表符分隔单元格")
                    : QStringLiteral("排版只用于离线引擎，在线引擎的结果按服务给出的行显示"));
    };
    layoutApplies();
    QObject::connect(engine, qOverload<int>(&QComboBox::currentIndexChanged), textLayout,
                     layoutApplies);
    recognize = button(QStringLiteral("截图识别(&S)"), "recognize", central);
    recognize->setDefault(true);
    captureTranslate = button(QStringLiteral("截图翻译(&G)"), "captureTranslate", central);
    captureTranslate->setToolTip(QStringLiteral("选择区域，识别并翻译，译文直接显示在原处"));
    recapture = button(QStringLiteral("重新识别上次区域(&R)"), "recapture", central);
    recapture->setToolTip(QStringLiteral("不打开截图框，再次识别上次选定的屏幕区域"));
    clipboard = button(QStringLiteral("识别剪贴板图片(&V)"), "recognizeClipboard", central);
    open = button(QStringLiteral("打开图片(&O)"), "openPicture", central);
    open->setToolTip(QStringLiteral("识别一个图片文件；也可以把图片拖到窗口上"));
    recognizeRow->addWidget(new QLabel(QStringLiteral("引擎"), central));
    recognizeRow->addWidget(engine);
    recognizeRow->addWidget(new QLabel(QStringLiteral("语言"), central));
    recognizeRow->addWidget(language);
    recognizeRow->addWidget(new QLabel(QStringLiteral("排版"), central));
    recognizeRow->addWidget(textLayout);
    recognizeRow->addStretch();
    for (QPushButton* b : {recapture, clipboard, open, captureTranslate, recognize})
        recognizeRow->addWidget(b);
    layout->addLayout(recognizeRow);

    text = named(new QPlainTextEdit(central), "text");
    text->setPlaceholderText(QStringLiteral("识别结果会显示在这里，也可以直接输入要翻译的文字"));
    layout->addWidget(text, 3);
    longLines::keepWrapped(text);

    auto* translateRow = new QHBoxLayout;
    source = named(new QComboBox(central), "sourceLanguage");
    source->addItem(ids::detectLabel(), ids::detectId());
    target = named(new QComboBox(central), "targetLanguage");
    for (const ids::Language l : ids::translationLanguages()) {
        source->addItem(ids::translationLabel(l), ids::idOf(l));
        target->addItem(ids::translationLabel(l), ids::idOf(l));
    }
    source->setToolTip(
        QStringLiteral("自动检测：按文字的书写系统判断语言，拉丁字母的文字交给翻译服务判断"));
    target->setCurrentIndex(target->findData(ids::idOf(ids::Language::zh)));
    // As narrow as its sign.
    swap = named(new QToolButton(central), "swapLanguages");
    swap->setText(QStringLiteral("⇄"));
    swap->setFocusPolicy(Qt::StrongFocus);
    swap->setToolTip(QStringLiteral("交换源语言和目标语言"));
    swap->setAccessibleName(QStringLiteral("交换语言"));
    translator = named(new QComboBox(central), "translator");
    for (const ids::TranslationService service : ids::allServices())
        translator->addItem(ids::labelOf(service), ids::idOf(service));
    translator->setToolTip(QStringLiteral("自动：先试已配置的服务，再试无需密钥的服务"));
    translate = button(QStringLiteral("翻译(&T)"), "translate", central);
    auto* sourceLabel = new QLabel(QStringLiteral("源语言(&F)"), central);
    sourceLabel->setBuddy(source);
    translateRow->addWidget(sourceLabel);
    translateRow->addWidget(source);
    translateRow->addWidget(swap);
    auto* targetLabel = new QLabel(QStringLiteral("目标语言(&D)"), central);
    targetLabel->setBuddy(target);
    translateRow->addWidget(targetLabel);
    translateRow->addWidget(target);
    translateRow->addWidget(new QLabel(QStringLiteral("翻译服务"), central));
    translateRow->addWidget(translator);
    translateRow->addStretch();
    translateRow->addWidget(translate);
    layout->addLayout(translateRow);

    result = named(new QPlainTextEdit(central), "result");
    result->setReadOnly(true);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    result->setPlaceholderText(QStringLiteral("翻译结果"));
    layout->addWidget(result, 2);
    longLines::keepWrapped(result);

    auto* bottomRow = new QHBoxLayout;
    chordButton = button(QStringLiteral("设置快捷键(&K)"), "chordButton", central);
    chordLabel = named(new QLabel(central), "chordLabel");
    translateChordButton =
        button(QStringLiteral("截图翻译快捷键(&J)"), "translateChordButton", central);
    translateChordLabel = named(new QLabel(central), "translateChordLabel");
    copyResult =
        named(new QCheckBox(QStringLiteral("识别结果复制到剪贴板"), central), "copyResult");
    bottomRow->addWidget(chordButton);
    bottomRow->addWidget(chordLabel);
    bottomRow->addWidget(translateChordButton);
    bottomRow->addWidget(translateChordLabel);
    bottomRow->addStretch();
    bottomRow->addWidget(copyResult);
    layout->addLayout(bottomRow);

    auto* desktopRow = new QHBoxLayout;
    closeToTray =
        named(new QCheckBox(QStringLiteral("关闭窗口时最小化到托盘"), central), "closeToTray");
    history = button(QStringLiteral("历史记录(&H)"), "history", central);
    api = button(QStringLiteral("本地接口(&L)"), "api", central);
    api->setToolTip(QStringLiteral("让其他程序通过本机的 HTTP 接口识别和翻译"));
    batch = button(QStringLiteral("批量识别(&B)"), "batch", central);
    batch->setToolTip(
        QStringLiteral("识别许多图片、文件夹和 PDF，导出文本、JSON、TSV 或可搜索的 PDF"));
    about = button(QStringLiteral("关于(&A)"), "about", central);
    desktopRow->addWidget(closeToTray);
    desktopRow->addStretch();
    desktopRow->addWidget(batch);
    desktopRow->addWidget(api);
    desktopRow->addWidget(history);
    desktopRow->addWidget(about);
    layout->addLayout(desktopRow);

    // Tab leaves the text areas instead of typing a tab, and goes through
    // the window as it reads: left to right, top to bottom.
    text->setTabChangesFocus(true);
    result->setTabChangesFocus(true);
    const QList<QWidget*> order{engine,
                                language,
                                textLayout,
                                recapture,
                                clipboard,
                                open,
                                captureTranslate,
                                recognize,
                                text,
                                source,
                                swap,
                                target,
                                translator,
                                translate,
                                result,
                                chordButton,
                                translateChordButton,
                                copyResult,
                                closeToTray,
                                batch,
                                api,
                                history,
                                about};
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));

    window->setCentralWidget(central);
    progress = named(new QProgressBar(window), "progress");
    progress->setRange(0, 0); // how long the service takes is unknown
    progress->setMaximumWidth(textMeasure::columns(progress, 15));
    progress->hide();
    cancel = button(QStringLiteral("取消"), "cancel", window);
    cancel->hide();
    window->statusBar()->addPermanentWidget(progress);
    window->statusBar()->addPermanentWidget(cancel);
}

ids::Engine MainForm::chosenEngine() const {
    return ids::engineFromId(engine->currentData().toString()).value_or(ids::Engine::offline);
}

ids::Language MainForm::chosenLanguage() const {
    return ids::languageFromId(language->currentData().toString()).value_or(ids::Language::zhEn);
}

ids::Layout MainForm::chosenLayout() const {
    return ids::layoutFromId(textLayout->currentData().toString()).value_or(ids::Layout::automatic);
}

ids::TranslationSource MainForm::chosenSource() const {
    // "auto" is 自动检测 here, not the recognition language 自动.
    return ids::translationSourceFromName(source->currentData().toString())
        .value_or(ids::TranslationSource());
}

ids::Language MainForm::chosenTarget() const {
    return ids::languageFromId(target->currentData().toString()).value_or(ids::Language::zh);
}

void MainForm::swapLanguages(std::optional<ids::Language> detected) {
    const ids::TranslationSource from = chosenSource();
    const ids::Language to = chosenTarget();
    const ids::Language other = to == ids::Language::zh ? ids::Language::en : ids::Language::zh;
    ids::Language newTarget = from ? *from : detected.value_or(other);
    if (!from && newTarget == to) // the text was in the target already
        newTarget = other;
    source->setCurrentIndex(source->findData(ids::idOf(to)));
    target->setCurrentIndex(target->findData(ids::idOf(newTarget)));
}

ids::TranslationService MainForm::chosenService() const {
    return ids::serviceFromId(translator->currentData().toString())
        .value_or(ids::TranslationService::automatic);
}

// Only the buttons that start an operation are switched off; the choosers, the text areas and the
// history stay usable meanwhile. The Ctrl+Enter shortcut checks the translate button's enabled
// state, so it is held back as well.
void MainForm::showBusy(bool busy) {
    for (QPushButton* b : {recognize, captureTranslate, recapture, clipboard, open, translate})
        b->setEnabled(!busy);
    progress->setVisible(busy);
    // Enabled anew for each operation, because the button is switched off once a cancel is under
    // way and would otherwise stay dead the next time.
    cancel->setEnabled(busy);
    cancel->setVisible(busy);
}
