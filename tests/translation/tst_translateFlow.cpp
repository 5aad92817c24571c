// The main window's translate flow: the language choosers and ⇄, the translate button,
// the result area, and no overlap while a translation is open.
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "settings/ini.h"
#include "tests/fakes/fakeServices.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "tests/support/widgets.h"
#include "translation/chain.h"
#include "translation/lingoRelay.h"
#include "ui/mainPanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <memory>

using testSupport::FakeServices;
using testSupport::FakeTranslator;

namespace {

// Runs the real main window against a FakeTranslator and works it as a user would. Most tests go
// through typeAndTranslate, which fills the text box, picks the languages, clicks the button and
// waits for the window to be idle; they then read the result box, the status bar, the recorded
// message boxes and the fake's requests. The window keeps its choices in the ini file, so they
// outlast the window that init makes for each test. That is why init resets the service and some
// tests set the languages back at their end.
void setUp() {
    http::setUp();
    presets::setUp();
    ini::init();
}

// While a failure box is open, notes the translate button's state and asks
// the window to translate again.
class Reentry : public QObject {
public:
    // Starts with the failing value, so a test in which no box ever opened fails as well.
    bool buttonEnabledDuringBox = true;

    // A filter on the application sees the events of its widgets before they do, so it also
    // catches a box that does not exist yet when the filter is installed.
    explicit Reentry(App* app)
        : m_app(app) {
        qApp->installEventFilter(this);
    }
    ~Reentry() override { qApp->removeEventFilter(this); }

protected:
    // Acts at the moment a message box is shown, when the failed translation is still being
    // reported.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) {
            auto* button = m_app->findChild<QPushButton*>(QStringLiteral("translate"));
            buttonEnabledDuringBox = !button || button->isEnabled(); // missing fails too
            // Called directly instead of by a click: a disabled button would swallow the click,
            // and the window's own guard against a second translation would never be tried.
            m_app->translate();
        }
        // The event is only watched. Returning true would keep it from the box and from filters
        // installed earlier, such as the watcher's.
        return false;
    }

private:
    App* m_app;
};

} // namespace

class TranslateFlowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeTranslator> m_fake;
    // Some tests destroy this window and build another to stand for a restart of the program.
    std::unique_ptr<App> m_app;

    template <typename T>
    T* widget(const char* name) {
        return testSupport::widget<T>(m_app.get(), name);
    }

    // "英文→中文", "自动检测→中文": each side by a name of either table.
    void choose(const QString& direction) {
        // The arrow is the only separator: side 0 is the source, which may be 自动检测, and side 1 the
        // target, which has to be a language.
        const QStringList sides = direction.split(QStringLiteral("→"));
        const ids::TranslationSource source = ids::translationSourceFromName(sides.at(0)).value();
        const ids::Language target = ids::languageFromName(sides.at(1)).value();
        auto* sourceBox = widget<QComboBox>("sourceLanguage");
        auto* targetBox = widget<QComboBox>("targetLanguage");
        // Entries are found by their id and not by their text. findData gives -1 for an id that is
        // not offered, which would leave the box without a choice; the comparisons below catch
        // that.
        sourceBox->setCurrentIndex(sourceBox->findData(ids::sourceIdOf(source)));
        targetBox->setCurrentIndex(targetBox->findData(ids::idOf(target)));
        QCOMPARE(sourceBox->currentData().toString(), ids::sourceIdOf(source));
        QCOMPARE(targetBox->currentData().toString(), ids::idOf(target));
    }
    // Reads the labels on show, which may differ from the names given to choose: 英文 picked there
    // reads 英语 here.
    QString chosen() {
        return widget<QComboBox>("sourceLanguage")->currentText() + QStringLiteral("→") +
               widget<QComboBox>("targetLanguage")->currentText();
    }

    // The common path of most tests. The checks in it and in choose only leave the helper when
    // they fail, so the caller still runs on.
    void typeAndTranslate(const QString& text, const QString& direction) {
        auto* edit = widget<QPlainTextEdit>("text");
        edit->clear();
        bool ascii = true;
        // One character outside ASCII is enough to have the whole text inserted at once instead of
        // typed.
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(edit, text);
        else // XTest types no Chinese: it comes in as from an input method
            edit->insertPlainText(text);
        choose(direction);
        QTest::mouseClick(widget<QPushButton>("translate"), Qt::LeftButton);
        // Past this line the translation has ended, so the caller can read the result, the status
        // bar and the requests.
        QVERIFY(testSupport::windowIdle(m_app.get()));
    }

private slots:
    void init() {
        // Building a new window does not reset this, as it does not belong to App. Left alone, the
        // failures of one test could change which services the next one asks.
        translation::skipWindow().clear();
        m_fake = std::make_unique<FakeTranslator>();
        m_fake->use();
        // The fake is in use before the window exists, so the window can never meet another
        // service address.
        m_app = std::make_unique<App>();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        // A service chosen by an earlier test is stored: start from 自动.
        widget<QComboBox>("translator")->setCurrentIndex(0);
    }
    void cleanup() {
        // The window goes first, while the service it talks to still exists.
        m_app.reset();
        m_fake.reset();
    }

    // 源语言 offers 自动检测 and every language of the table, 目标语言 the
    // languages.
    void offersEveryLanguage() {
        QStringList table;
        // Taken in the order of translationLanguages, so the comparisons below hold the order of
        // the entries as well as their presence.
        for (const ids::Language l : ids::translationLanguages())
            table << ids::translationLabel(l);
        auto items = [](QComboBox* box) {
            QStringList labels;
            for (int i = 0; i < box->count(); ++i)
                labels << box->itemText(i);
            return labels;
        };
        QCOMPARE(items(widget<QComboBox>("sourceLanguage")), QStringList{"自动检测"} + table);
        QCOMPARE(items(widget<QComboBox>("targetLanguage")), table);
        // The other checks compare the boxes with the table and would still pass if a language
        // vanished from both; the fixed number would not.
        QCOMPARE(table.size(), 18);
    }

    // 自动检测 finds the language from the text's scripts and says so; Chinese
    // into 中文 goes into 英语; Latin letters are left to the service. ⇄ puts
    // what was found in the source's place.
    void detectsAndSwaps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("source"); // what the service was told
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("note");    // in the status bar
        QTest::addColumn<QString>("swapped"); // the choosers after ⇄
        // Chinese into Chinese leaves nothing to translate, so the request goes to en although 中文
        // stays chosen. The swap meets the same clash, 中文 on both sides, and solves it the same
        // way with 英语 as the target.
        QTest::newRow("Chinese into 中文: into 英语") << "你好，朋友们"
                                                      << "自动检测→中文"
                                                      << "zh-cn"
                                                      << "en"
                                                      << "（自动检测：中文→英语）"
                                                      << "中文→英语";
        // The chosen target 中文 becomes the source, and the Korean found in the text takes the
        // target's place. 自动检测 itself could not go there, as the target box does not offer it.
        QTest::newRow("Korean into 中文") << "안녕하세요 친구들"
                                          << "自动检测→中文"
                                          << "ko"
                                          << "zh-cn"
                                          << "（自动检测：韩语→中文）"
                                          << "中文→韩语";
        // The request says auto and the status bar claims no finding, yet ⇄ needs a real language
        // for the target and takes 英语.
        QTest::newRow("Latin letters: the service detects") << "good morning"
                                                            << "自动检测→中文"
                                                            << "auto"
                                                            << "zh-cn"
                                                            << ""
                                                            << "中文→英语";
        QTest::newRow("a language chosen: as chosen, ⇄ swaps") << "good morning"
                                                               << "英文→日语"
                                                               << "en"
                                                               << "ja"
                                                               << ""
                                                               << "日语→英语";
    }
    void detectsAndSwaps() {
        QFETCH(QString, text);
        QFETCH(QString, direction);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, note);
        QFETCH(QString, swapped);
        typeAndTranslate(text, direction);
        const auto requests = m_fake->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().source, source);
        QCOMPARE(requests.first().target, target);
        const QString status = m_app->statusBar()->currentMessage();
        // An empty note is a check of its own: the status bar must then not mention 自动检测 at all.
        // Otherwise the note has to be the end of the message, behind the service and the time.
        QVERIFY2(note.isEmpty() ? !status.contains(QStringLiteral("自动检测"))
                                : status.endsWith(note),
                 qPrintable(status));
        // Swapped only after the translation, because what was found in the text decides the
        // outcome.
        QTest::mouseClick(widget<QAbstractButton>("swapLanguages"), Qt::LeftButton);
        QCOMPARE(chosen(), swapped);
        choose(QStringLiteral("英文→中文")); // what the other tests expect
    }

    void showsTheTranslation_data() {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("英文→中文") << "英文→中文"
                                   << "en"
                                   << "zh-cn";
        QTest::newRow("中文→英文") << "中文→英文"
                                   << "zh-cn"
                                   << "en";
        QTest::newRow("韩语→中文") << "韩语→中文"
                                   << "ko"
                                   << "zh-cn";
    }
    void showsTheTranslation() {
        QFETCH(QString, direction);
        QFETCH(QString, source);
        QFETCH(QString, target);
        testSupport::MessageBoxWatcher boxes;
        // The text is English in each row, also for 韩语→中文. A chosen source is passed on as it is
        // and not corrected from the text.
        typeAndTranslate(QStringLiteral("good morning, friends"), direction);

        auto* result = widget<QPlainTextEdit>("result");
        QCOMPARE(result->toPlainText(), QStringLiteral("GOOD MORNING, FRIENDS"));
        QVERIFY(boxes.boxes().isEmpty());
        const auto requests = m_fake->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().source, source);
        QCOMPARE(requests.first().target, target);
        QCOMPARE(requests.first().text, QStringLiteral("good morning, friends"));
        QVERIFY(widget<QPushButton>("translate")->isEnabled());
        QVERIFY2(m_app->statusBar()->currentMessage().startsWith(
                     QStringLiteral("翻译完成：谷歌翻译，用时 ")),
                 qPrintable(m_app->statusBar()->currentMessage()));

        // The user can select and copy the result, not edit it.
        QVERIFY(result->isReadOnly());
        // Copied through the real clipboard, which shows that being read-only does not stop
        // selecting and copying.
        result->selectAll();
        result->copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("GOOD MORNING, FRIENDS"));
    }

    void failureShowsOneBoxAndNoOverlap() {
        // Leaves a known translation in the result box, so that the failure below has something it
        // could wrongly overwrite.
        typeAndTranslate(QStringLiteral("before"), QStringLiteral("英文→中文"));
        QCOMPARE(widget<QPlainTextEdit>("result")->toPlainText(), QStringLiteral("BEFORE"));
        m_fake->setMode(FakeTranslator::Mode::RateLimited);
        testSupport::MessageBoxWatcher boxes;
        Reentry reentry(m_app.get()); // installed last, so it sees the box first
        typeAndTranslate(QStringLiteral("hello"), QStringLiteral("英文→中文"));

        // The previous translation stays; the failure is told, not written over it.
        QCOMPARE(widget<QPlainTextEdit>("result")->toPlainText(), QStringLiteral("BEFORE"));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("翻译失败"));
        QVERIFY2(boxes.boxes().first().text.contains(QStringLiteral("谷歌翻译：")),
                 qPrintable(boxes.boxes().first().text));
        // One request for "before" and one for "hello". The call that Reentry made while the box
        // was open has added none.
        QCOMPARE(m_fake->requests().size(), 2);
        QVERIFY(!reentry.buttonEnabledDuringBox);
        QVERIFY(widget<QPushButton>("translate")->isEnabled());
        QVERIFY(m_app->statusBar()->currentMessage().startsWith(QStringLiteral("翻译失败")));

        // Not busy any more: the next click is a new translation.
        m_fake->setMode(FakeTranslator::Mode::Translate);
        typeAndTranslate(QStringLiteral("again"), QStringLiteral("英文→中文"));
        QCOMPARE(widget<QPlainTextEdit>("result")->toPlainText(), QStringLiteral("AGAIN"));
        // The two from before and one for "again": the window is free after the failure and
        // translates once per click.
        QCOMPARE(m_fake->requests().size(), 3);
    }

    // fault is a key for the branches of the test, cause a part of the message to be found in both
    // the box and the status bar. requests says how far the attempt got: 1 if the fake answered, 0
    // if it ended earlier.
    void failureNamesItsCause_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("requests");
        QTest::newRow("HTTP 429") << "429"
                                  << "HTTP 429" << 1;
        QTest::newRow("HTTP 500") << "500"
                                  << "HTTP 500" << 1;
        QTest::newRow("broken answer") << "broken"
                                       << "无法解读" << 1;
        // The TLS handshake fails on the certificate, so no HTTP request is ever sent and the fake
        // counts 0.
        QTest::newRow("certificate not trusted") << "certificate"
                                                 << "证书不受信任" << 0;
        // Refused by its length before anything is sent. The message gives the actual number of
        // characters.
        QTest::newRow("over the length bound") << "long"
                                               << "文字太长：100001 个字符" << 0;
    }
    void failureNamesItsCause() {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        QFETCH(int, requests);
        // Planted so that a failure which clears the result box or writes into it is noticed.
        widget<QPlainTextEdit>("result")->setPlainText(QStringLiteral("PREVIOUS"));
        QString text = QStringLiteral("hello");
        if (fault == "429")
            m_fake->setMode(FakeTranslator::Mode::RateLimited);
        else if (fault == "500")
            m_fake->setMode(FakeTranslator::Mode::ServerError);
        else if (fault == "broken")
            m_fake->setMode(FakeTranslator::Mode::BrokenBody);
        else if (fault == "certificate") {
            qunsetenv("VELDRA_CA_BUNDLE");
            // Repeated because the variable was removed after the program's set-up had run.
            presets::setUp();
        } else
            text = QString(100001, QLatin1Char('a'));
        // Set in one go, as typeAndTranslate would press 100001 keys for the long text. The
        // language choosers stay as the window opened with them.
        widget<QPlainTextEdit>("text")->setPlainText(text);
        testSupport::MessageBoxWatcher boxes;

        QTest::mouseClick(widget<QPushButton>("translate"), Qt::LeftButton);
        QVERIFY(testSupport::windowIdle(m_app.get()));

        QCOMPARE(widget<QPlainTextEdit>("result")->toPlainText(), QStringLiteral("PREVIOUS"));
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY2(boxes.boxes().first().text.contains(cause),
                 qPrintable(boxes.boxes().first().text));
        QVERIFY2(m_app->statusBar()->currentMessage().contains(cause),
                 qPrintable(m_app->statusBar()->currentMessage()));
        QCOMPARE(m_fake->requests().size(), requests);
    }

    // The box names the service that failed and why: Google's classic text
    // for Google, the service's name for another, each one tried for 自动.
    // Title and icon agree; the status bar has the service and the time.
    void failureNamesTheService_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("谷歌翻译") << "谷歌翻译"
                                  << "谷歌翻译失败，请检查网络连接\n原因："
                                  << QStringList{"HTTP 429"};
        // No lines are listed for this service and the next: only the headline is fixed, and the
        // cause under it is left open.
        QTest::newRow("微软翻译") << "微软翻译"
                                  << "微软翻译失败\n原因：" << QStringList();
        QTest::newRow("DeepL") << "DeepL"
                               << "DeepL 翻译失败\n原因：" << QStringList();
        // The headline stops before the number of services tried. What counts is that each one has
        // its own line with its own cause.
        QTest::newRow("自动") << "自动"
                              << "自动：试过的 "
                              << QStringList{"\n· 谷歌翻译：", "\n· 微软翻译：", "HTTP 429"};
    }
    void failureNamesTheService() {
        QFETCH(QString, choice);
        QFETCH(QString, headline);
        QFETCH(QStringList, lines);
        m_fake->setMode(FakeTranslator::Mode::RateLimited);
        auto* chooser = widget<QComboBox>("translator");
        chooser->setCurrentIndex(chooser->findText(choice));
        QCOMPARE(chooser->currentText(), choice);
        testSupport::MessageBoxWatcher boxes;
        typeAndTranslate(QStringLiteral("hello"), QStringLiteral("英文→中文"));
        // Set back before the checks, since a failing check leaves the test at once.
        chooser->setCurrentIndex(0);

        QCOMPARE(boxes.boxes().size(), 1);
        const auto box = boxes.boxes().first();
        QCOMPARE(box.title, QStringLiteral("翻译失败"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.startsWith(headline), qPrintable(box.text));
        for (const QString& line : lines)
            QVERIFY2(box.text.contains(line), qPrintable(box.text));
        const QString status = m_app->statusBar()->currentMessage();
        // The box lists all services tried, but the status bar has room for one: under 自动 that is
        // 谷歌翻译, otherwise the chosen service.
        const QString named =
            choice == QStringLiteral("自动") ? QStringLiteral("谷歌翻译") : choice;
        QVERIFY2(status.startsWith(QStringLiteral("翻译失败：") + named) &&
                     status.contains(QStringLiteral("，用时 ")),
                 qPrintable(status));
    }

    void hungServiceCanBeCancelled() {
        m_fake->setMode(FakeTranslator::Mode::Hang);
        widget<QPlainTextEdit>("result")->setPlainText(QStringLiteral("PREVIOUS"));
        testSupport::MessageBoxWatcher boxes;
        bool cancelShown = false;
        // Fires while typeAndTranslate below is still waiting for the hung service, which works
        // only if the window keeps handling events during a translation. The captured locals are
        // still alive then.
        QTimer::singleShot(800, m_app.get(), [&] {
            auto* cancel = widget<QPushButton>("cancel");
            // Noted before the click, because the button need not stay visible once the
            // translation has ended.
            cancelShown = cancel->isVisible();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        typeAndTranslate(QStringLiteral("hello"), QStringLiteral("英文→中文"));

        // Stays false if the translation ended before the 800 ms were over, so this also shows
        // that the service really hung.
        QVERIFY(cancelShown);
        QCOMPARE(widget<QPlainTextEdit>("result")->toPlainText(), QStringLiteral("PREVIOUS"));
        // Stopping by hand is no failure: there is no box, only a word in the status bar.
        QVERIFY(boxes.boxes().isEmpty());
        QVERIFY(m_app->statusBar()->currentMessage().contains(QStringLiteral("已取消")));
        QVERIFY(widget<QPushButton>("translate")->isEnabled());
    }

    // Google's both forms refused, as they are today: 自动 goes on to the next
    // service, and a service chosen by name is the only one asked.
    void serviceChoice_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("answered");
        QTest::newRow("自动 past a refusing Google") << "自动"
                                                     << "微软翻译";
        QTest::newRow("one service by name") << "腾讯交互翻译"
                                             << "腾讯交互翻译";
    }
    void serviceChoice() {
        QFETCH(QString, choice);
        QFETCH(QString, answered);
        FakeServices services;
        services.use();
        // Google has two forms, each with its own fake. Both have to refuse, or 自动 would get its
        // answer from the second and never reach 微软翻译.
        services.setMode(FakeServices::Service::GoogleDict, FakeServices::Mode::RateLimited);
        m_fake->setMode(FakeTranslator::Mode::RateLimited);
        auto* chooser = widget<QComboBox>("translator");
        // init and other tests pick 自动 by index 0, so its place at the top of the list is a rule
        // to keep.
        QCOMPARE(chooser->itemText(0), QStringLiteral("自动"));
        chooser->setCurrentIndex(chooser->findText(choice));
        QCOMPARE(chooser->currentText(), choice);
        testSupport::MessageBoxWatcher boxes;

        typeAndTranslate(QStringLiteral("good morning"), QStringLiteral("英文→中文"));

        QCOMPARE(widget<QPlainTextEdit>("result")->toPlainText(), QStringLiteral("GOOD MORNING"));
        QVERIFY(boxes.boxes().isEmpty());
        const QString status = m_app->statusBar()->currentMessage();
        QVERIFY2(
            status.startsWith(QStringLiteral("翻译完成：") + answered + QStringLiteral("，用时 ")),
            qPrintable(status));
        const bool automatic = choice == ids::labelOf(ids::TranslationService::automatic);
        // Under 自动 this form is asked once, refuses and is not tried again. With 腾讯交互翻译 chosen it
        // is not asked at all.
        QCOMPARE(m_fake->requests().size(), automatic ? 1 : 0);
        // The reverse count: 自动 stops at the first answer, here from 微软翻译, and does not go on to
        // Transmart.
        QCOMPARE(services.requests(FakeServices::Service::Transmart).size(), automatic ? 0 : 1);
    }

    void serviceChoiceSurvivesRestart() {
        auto* chooser = widget<QComboBox>("translator");
        QStringList names;
        for (int i = 0; i < chooser->count(); ++i)
            names << chooser->itemText(i);
        QStringList labels;
        // The chooser has to show the services in the order of allServices, not just the same set.
        for (const ids::TranslationService service : ids::allServices())
            labels << ids::labelOf(service);
        QCOMPARE(names, labels);
        chooser->setCurrentIndex(chooser->findText(QStringLiteral("DeepL")));
        // The old window is gone and the settings are read again before the new one opens, so the
        // choice can only come from what was stored.
        m_app.reset();
        ini::init();
        m_app = std::make_unique<App>();
        QCOMPARE(widget<QComboBox>("translator")->currentText(), QStringLiteral("DeepL"));
        // The settings hold the id, the chooser shows the label, so a label can change without
        // losing the stored choice.
        QCOMPARE(ini::getValue(ini::iniData.translator), QStringLiteral("deepl"));
    }

    // The direction is kept as its two languages, and what the version
    // before identifiers stored (labels) comes back as the same choices.
    void choicesOfTheVersionBeforeComeBack() {
        choose(QStringLiteral("韩语→中文"));
        // Stored as the program's own ids. That is why the target reads zh here and not zh-cn,
        // which is the service's code.
        QCOMPARE(ini::getValue(ini::iniData.sourceLanguage), QStringLiteral("ko"));
        QCOMPARE(ini::getValue(ini::iniData.targetLanguage), QStringLiteral("zh"));
        // 自动检测 is kept as well.
        choose(QStringLiteral("自动检测→日语"));
        m_app.reset();
        ini::init();
        m_app = std::make_unique<App>();
        QCOMPARE(chosen(), QStringLiteral("自动检测→日语"));
        QCOMPARE(ini::getValue(ini::iniData.sourceLanguage), QStringLiteral("auto"));
        // No window is open while the file is replaced, so none can write its own choices over the
        // old ones.
        m_app.reset();
        QFile file(ini::filePath());
        // Truncating removes the newer keys, sourceLanguage and targetLanguage among them, so the
        // choosers can only be filled from the old ones.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The old form: the direction is a single label with an arrow, and each choice is stored
        // by its label instead of an id.
        file.write("[General]\ndirection=中文→日语\nengine=离线OCR\nlanguage=英文\n"
                   "translator=微软翻译\n");
        // Closing writes out what QFile still holds in its buffer; ini::init reads the file on the
        // next line.
        file.close();
        ini::init();
        m_app = std::make_unique<App>();
        QCOMPARE(chosen(), QStringLiteral("中文→日语"));
        QCOMPARE(widget<QComboBox>("engine")->currentText(), QStringLiteral("离线OCR"));
        QCOMPARE(widget<QComboBox>("language")->currentText(), QStringLiteral("英文"));
        QCOMPARE(widget<QComboBox>("translator")->currentText(), QStringLiteral("微软翻译"));
        // The old label 离线OCR is read back as the id offline, so the rest of the program meets
        // only ids.
        QCOMPARE(ini::getValue(ini::iniData.engine), QStringLiteral("offline"));
        // Back to what the other tests expect.
        choose(QStringLiteral("英文→中文"));
    }

    // A new translation replaces the old one as one edit: Ctrl+Z brings it back.
    void newTranslationCanBeUndone() {
        typeAndTranslate(QStringLiteral("first"), QStringLiteral("英文→中文"));
        typeAndTranslate(QStringLiteral("second"), QStringLiteral("英文→中文"));
        auto* result = widget<QPlainTextEdit>("result");
        QCOMPARE(result->toPlainText(), QStringLiteral("SECOND"));
        // Key events go by focus and the active window, so both are settled before Ctrl+Z is
        // pressed.
        m_app->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
        result->setFocus();
        // A single press has to bring back the whole old text. If the result were set with
        // setPlainText, Qt would drop the undo history and nothing would come back.
        QTest::keyClick(result, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(result->toPlainText(), QStringLiteral("FIRST"));
        // Ctrl+Shift+Z is redo: undoing must not lose the newer translation.
        QTest::keyClick(result, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(result->toPlainText(), QStringLiteral("SECOND"));
    }

    void emptyTextAsksNothing() {
        testSupport::MessageBoxWatcher boxes;
        // Two blanks count as no text. The window says so in the status bar, without a request and
        // without a box.
        typeAndTranslate(QStringLiteral("  "), QStringLiteral("中文→日语"));
        QVERIFY(m_fake->requests().isEmpty());
        QVERIFY(boxes.boxes().isEmpty());
        QCOMPARE(m_app->statusBar()->currentMessage(), QStringLiteral("没有要翻译的文字"));
    }
};

VELDRA_TEST_MAIN_WITH(TranslateFlowTest, setUp)
#include "tst_translateFlow.moc"
