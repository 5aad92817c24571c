// The main window's recognise button: choosers, the window getting out of the
// way, the lines in the text area, and no second recognition while one runs.
// The capture library is the test double beside this program.
#include "app/moduleSetUp.h"
#include "presets/presets.h"
#include "recognizer/ocr.h"
#include "settings/ini.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "tests/support/widgets.h"
#include "ui/mainPanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <memory>

using testSupport::FakeBaidu;
using testSupport::fieldValue;

// One window and one fake service serve all the tests, so a test that changes the language or the
// fake's answer puts it back, and request counts are compared with earlier ones. Environment
// variables are the channel to the capture double: the test sets the picture there and reads back
// what the capture saw and how often it was called.
class RecognizeFlowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBaidu> m_baidu;
    std::unique_ptr<App> m_app;

    template <typename T>
    T* child(const char* name) {
        return testSupport::widget<T>(m_app.get(), name);
    }

    // Runs one recognition through the button and waits for it to finish. A failed wait is
    // recorded as a failure but returns only from this helper, so the caller's own checks still
    // run.
    void recognise(const QString& picture) {
        qputenv("VELDRA_FAKE_PICTURE", picture.toLatin1());
        // A value the tests do not expect, so that a later "0" must have been written during this
        // recognition and is not left from the one before.
        qputenv("VELDRA_FAKE_CAPTURE_SAW", "-1");
        child<QPushButton>("recognize")->click();
        QVERIFY(testSupport::windowIdle(m_app.get()));
    }

private slots:
    void initTestCase() {
        m_baidu = std::make_unique<FakeBaidu>();
        m_baidu->useInDeployment();
        setUpModules(); // as the program does, now with the fake's settings
        m_app = std::make_unique<App>();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
    }
    void cleanupTestCase() {
        // The window goes first, while the service it talks to still exists.
        m_app.reset();
        m_baidu.reset();
    }

    void choosers() {
        auto* engine = child<QComboBox>("engine");
        QStringList engines;
        for (int i = 0; i < engine->count(); ++i)
            engines << engine->itemText(i);
        // Compared as lists, so the order of the entries counts as well as their names.
        QCOMPARE(engines, QStringList({presets::ocrName::baiduOcr, presets::ocrName::uploadReader,
                                       presets::ocrName::signedReader, QStringLiteral("离线OCR")}));
        auto* language = child<QComboBox>("language");
        QStringList languages;
        for (int i = 0; i < language->count(); ++i)
            languages << language->itemText(i);
        QCOMPARE(languages, recognizer::languageDic.keys());
        // The starting choice. Tests run in the order they are declared, so this is read before
        // languageChoiceReachesBaidu() picks another language.
        QCOMPARE(language->currentText(), QStringLiteral("中英"));
    }

    void linesIntoText_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("copied");
        QTest::newRow("lines") << "200x60"
                               << "第一行\nsecond line" << true;
        // The notice goes into the text area like a result, but the row does not expect it on the
        // clipboard.
        QTest::newRow("too small") << "15x40"
                                   << "截图范围太小" << false;
        // Cancelled: nothing recognised, the user's text stays.
        QTest::newRow("no picture") << ""
                                    << "earlier text" << false;
    }
    void linesIntoText() {
        QFETCH(QString, picture);
        QFETCH(QString, text);
        QFETCH(bool, copied);
        // Otherwise text copied by an earlier recognition could pass for this one's.
        QGuiApplication::clipboard()->clear();
        // setPlainText() also clears the undo history, so "earlier text" is the oldest state that
        // Ctrl+Z can reach.
        child<QPlainTextEdit>("text")->setPlainText(QStringLiteral("earlier text"));
        testSupport::MessageBoxWatcher boxes;

        recognise(picture);

        QCOMPARE(qgetenv("VELDRA_FAKE_CAPTURE_SAW"), QByteArray("0")); // out of the way
        QCOMPARE(child<QPlainTextEdit>("text")->toPlainText(), text);
        QVERIFY(m_app->isVisible());
        QVERIFY(child<QPushButton>("recognize")->isEnabled());
        QVERIFY(!m_app->statusBar()->currentMessage().isEmpty());
        QVERIFY(boxes.boxes().isEmpty());
        if (copied)
            QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // What the user had is one Ctrl+Z away.
        auto* area = child<QPlainTextEdit>("text");
        area->setFocus();
        // In the "too small" row one undo takes the notice back to "earlier text". In the "no
        // picture" row there is nothing to undo and the text simply stays.
        QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(area->toPlainText(), QStringLiteral("earlier text"));
    }

    void languageChoiceReachesBaidu() {
        child<QComboBox>("language")->setCurrentText(QStringLiteral("日语"));
        recognise(QStringLiteral("120x40"));
        // Guards last() below, which must not be called on an empty list.
        QVERIFY2(!m_baidu->recognitions().isEmpty(), "nothing reached the service");
        // The fake keeps the requests of earlier tests too, so only the last one belongs to this
        // recognition.
        QCOMPARE(fieldValue(m_baidu->recognitions().last().fields, QStringLiteral("language_type")),
                 QStringLiteral("JAP"));
        child<QComboBox>("language")->setCurrentText(QStringLiteral("中英"));
    }

    void failureShowsWarningOverTheWindow() {
        m_baidu->answerBody(
            R"({"error_code":18,"error_msg":"Open api qps request limit reached"})");
        child<QPlainTextEdit>("text")->setPlainText(QStringLiteral("earlier text"));
        testSupport::MessageBoxWatcher boxes;
        recognise(QStringLiteral("120x40"));
        // The normal answer is restored before the first check, because a failed check leaves the
        // function and the next test would then still get the error.
        m_baidu->answerLines({QStringLiteral("第一行"), QStringLiteral("second line")});
        // Exactly one box with this title; first() below relies on there being one.
        QCOMPARE(boxes.titles(), QStringList{QStringLiteral("可能的失败原因")});
        QVERIFY(boxes.boxes().first().hasOwner);
        QCOMPARE(child<QPlainTextEdit>("text")->toPlainText(), QStringLiteral("earlier text"));
        QVERIFY(m_app->isVisible());
        QVERIFY(child<QPushButton>("recognize")->isEnabled());
    }

    void noSecondRecognitionWhileOneRuns() {
        // Both counts run on through the whole program, so the test compares growth: if the
        // capture was called 5 times before, it must be 6 after.
        const int calls = qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS");
        const int sent = m_baidu->recognitions().size();
        // Fires while the first recognition runs, as a second click or the
        // global chord would.
        int attempts = 0;
        QTimer again;
        connect(&again, &QTimer::timeout, m_app.get(), [&] {
            // A disabled button is the sign that a recognition is running.
            if (child<QPushButton>("recognize")->isEnabled())
                return; // not yet started, or over
            ++attempts;
            // Called directly, since click() does nothing on a disabled button and would not put
            // the window's own guard to the test.
            m_app->startRecognition();
        });
        // With an interval of 0 it fires whenever the event loop has handled its pending events,
        // so it gets its turns while the recognition waits.
        again.start(0);
        recognise(QStringLiteral("120x40"));
        again.stop();
        // Without at least one attempt the counts below would match and prove nothing.
        QVERIFY(attempts > 0);
        QCOMPARE(qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS"), calls + 1);
        QCOMPARE(m_baidu->recognitions().size(), sent + 1);
        QCOMPARE(child<QPlainTextEdit>("text")->toPlainText(),
                 QStringLiteral("第一行\nsecond line"));
    }
};

VELDRA_TEST_MAIN_WITH(RecognizeFlowTest, ini::init)
#include "tst_recognizeFlow.moc"
