// The main window without a mouse: Tab goes through it as it reads and
// leaves the text areas, Ctrl+Enter and the buttons' mnemonics act, and a
// chord can be cleared. Keys come through XTest, as a keyboard's would.
#include "app/moduleSetUp.h"
#include "chord/setupUI.h"
#include "settings/ini.h"
#include "tests/chord/xInput.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/testMain.h"
#include "tests/support/widgets.h"
#include "ui/mainPanel.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>

using testSupport::FakeTranslator;

// The cases share one window and one fake translator, so each sets the texts and the focus it
// needs before it presses a key.
class KeyboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeTranslator> m_translator;
    std::unique_ptr<App> m_app;

    QPlainTextEdit* area(const char* name) {
        return testSupport::widget<QPlainTextEdit>(m_app.get(), name);
    }
    // XTest keys go to whichever window has the focus on the display, so the window must be active
    // before the widget's focus counts. Each wait gives up after 10 seconds, and the result is
    // then false.
    bool focusOn(QWidget* widget) {
        m_app->activateWindow();
        if (!QTest::qWaitFor([&] { return m_app->isActiveWindow(); }, 10000))
            return false;
        widget->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([&] { return widget->hasFocus(); }, 10000);
    }

private slots:
    void initTestCase() {
        // The fake is put in place before the modules are set up and the window is made.
        m_translator = std::make_unique<FakeTranslator>();
        m_translator->use();
        setUpModules();
        m_app = std::make_unique<App>();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
    }
    void cleanupTestCase() {
        m_app.reset();
        m_translator.reset();
    }

    // Left to right, top to bottom; the text areas pass the focus on and
    // keep their text.
    void tabGoesAsTheWindowReads() {
        // A Tab typed into the area instead of passed on would change this text.
        area("text")->setPlainText(QStringLiteral("kept"));
        // The walk starts at the first name of the list, so the focus order can be compared from
        // its beginning.
        QVERIFY(focusOn(testSupport::widget<QWidget>(m_app.get(), "engine")));
        const QStringList expected{"engine",
                                   "language",
                                   "layout",
                                   "recapture",
                                   "recognizeClipboard",
                                   "openPicture",
                                   "captureTranslate",
                                   "recognize",
                                   "text",
                                   "sourceLanguage",
                                   "swapLanguages",
                                   "targetLanguage",
                                   "translator",
                                   "translate",
                                   "result",
                                   "chordButton",
                                   "translateChordButton",
                                   "copyResult",
                                   "closeToTray",
                                   "batch",
                                   "api",
                                   "history",
                                   "about"};
        // What takes no focus now (关闭窗口时最小化到托盘 without a tray) is skipped.
        QStringList wanted;
        for (const QString& name : expected) {
            // Looked up just before the walk, since the state of a widget decides whether Tab
            // stops there. If only closeToTray is disabled, 22 of the 23 names remain.
            const QWidget* w = m_app->findChild<QWidget*>(name);
            if (w && w->isEnabled() && w->isVisible())
                wanted << name;
        }
        // The starting widget counts as visited, so 22 names take 21 presses.
        QStringList visited{QApplication::focusWidget()->objectName()};
        while (visited.size() < wanted.size()) {
            QWidget* before = QApplication::focusWidget();
            QVERIFY(testSupport::pressKeys({"Tab"}));
            // The key arrives through the X server some time after it is pressed. Without this
            // wait the same widget could be noted twice; a widget that keeps the Tab makes the
            // case fail here.
            QTRY_VERIFY(QApplication::focusWidget() != before);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, wanted);
        QCOMPARE(area("text")->toPlainText(), QStringLiteral("kept"));
    }

    // Ctrl+Enter in the text area, and Alt+T (翻译(T)), translate it.
    void keysTranslate_data() {
        // Each row runs keysTranslate() once, with the key combination written in X key names.
        QTest::addColumn<QString>("keys");
        QTest::newRow("Ctrl+Enter") << QStringLiteral("ctrl+Return");
        QTest::newRow("keypad Ctrl+Enter") << QStringLiteral("ctrl+KP_Enter");
        QTest::newRow("mnemonic") << QStringLiteral("alt+t");
    }
    void keysTranslate() {
        QFETCH(QString, keys);
        area("text")->setPlainText(QStringLiteral("hello"));
        // The row before left the same HELLO here; without clearing, it would satisfy the check
        // below at once.
        area("result")->clear();
        QVERIFY(focusOn(area("text")));
        QVERIFY(testSupport::pressKeys({keys}));
        // The fake answers with the text in capitals, so HELLO shows that the translation went all
        // the way through.
        QTRY_COMPARE_WITH_TIMEOUT(area("result")->toPlainText(), QStringLiteral("HELLO"), 20000);
        QCOMPARE(area("text")->toPlainText(), QStringLiteral("hello")); // no new line typed
    }

    // Qt's own texts speak Chinese: the standard buttons, the file dialog.
    void qtTextsInChinese() {
        // Made here and not taken from the window, so the words can only come from translations
        // installed for the whole application.
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QFileDialog dialog;
        // A native dialog would bring the platform's own words; only Qt's dialog shows what Qt's
        // translation gives.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const QString lookIn = dialog.labelText(QFileDialog::LookIn);
        // Does not fix the wording: it must differ from the English and hold at least one
        // character from U+4E00 on, where the block of common Chinese characters begins.
        QVERIFY2(lookIn != QLatin1String("Look in:") &&
                     std::any_of(lookIn.begin(), lookIn.end(),
                                 [](QChar c) { return c.unicode() >= 0x4E00; }),
                 qPrintable(lookIn));
    }

    // 清除 in the key-chord window: nothing stored, nothing shown.
    void chordCleared() {
        // Stored first so that there is something to clear; otherwise the empty value at the end
        // would prove nothing.
        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+Alt+K"));
        testSupport::widget<QPushButton>(m_app.get(), "chordButton")->click();
        setupUI* window = nullptr;
        // The assignment is part of the condition, so each try looks again. It stays null until
        // the active modal window is a setupUI.
        QTRY_VERIFY((window = qobject_cast<setupUI*>(QApplication::activeModalWidget())));
        QTest::mouseClick(testSupport::widget<QPushButton>(window, "clear"), Qt::LeftButton);
        // The setting is checked before the label: the value must be gone from the settings, and
        // the main window must show that too.
        QTRY_COMPARE(ini::getValue(ini::iniData.chord), QString());
        QCOMPARE(testSupport::widget<QLabel>(m_app.get(), "chordLabel")->text(), QString());
    }
};

void setUp() {
    ini::init();
}

VELDRA_TEST_MAIN_WITH(KeyboardTest, setUp)
#include "tst_keyboard.moc"
