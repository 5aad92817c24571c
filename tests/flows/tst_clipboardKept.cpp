// The clipboard stays the user's: the capture's picture passes through it,
// and afterwards it holds what it held before, or the recognised text when
// "识别结果复制到剪贴板" is ticked. Driven as a person does it: the main
// window, the real capture library, drags through XTest, and the X clipboard
// read and written by xclip, another program.
#include "app/moduleSetUp.h"
#include "engines/offlineEngine.h"
#include "overlay/translationOverlay.h"
#include "settings/ini.h"
#include "tests/support/dragPlayer.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"
#include "tests/support/widgets.h"
#include "ui/mainPanel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>

#include <memory>

using testSupport::DragPlayer;
using testSupport::dragScript;

namespace {

const QString english = QStringLiteral("The quick brown fox jumps over the lazy dog.");
const QRect textArea(100, 100, 640, 120);
const QRect dragged(110, 110, 600, 100);

// xclip runs beside our event loop: while we own the clipboard, we answer it.
QByteArray xclip(const QStringList& arguments, const QByteArray& input = QByteArray()) {
    QProcess process;
    process.start(QStringLiteral("xclip"),
                  QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} +
                      arguments);
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
        process.kill();
        process.waitForFinished(5000);
        return "<xclip did not finish>";
    }
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

QByteArray clipboardText() {
    return xclip({QStringLiteral("-o")});
}

QByteArray clipboardTargets() {
    return xclip({QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")});
}

} // namespace

class ClipboardKeptTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QLabel> m_page;
    std::unique_ptr<App> m_window;

    QCheckBox* copyResult() const {
        return testSupport::widget<QCheckBox>(m_window.get(), "copyResult");
    }
    QPlainTextEdit* text() const {
        return testSupport::widget<QPlainTextEdit>(m_window.get(), "text");
    }

    // Presses `button` and plays `script` in the capture dialog; returns when
    // the work has ended.
    void capture(const char* button, const QString& script) {
        DragPlayer player(script);
        testSupport::widget<QPushButton>(m_window.get(), button)->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            testSupport::widget<QPushButton>(m_window.get(), "recognize")->isEnabled(), 60000);
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/libcapture.so")),
                 "the capture library is not beside this program");
        // No translation service answers (all closed): 截图翻译 fails after
        // the capture, which is all that matters here.
        setUpModules();
        const QImage page =
            testSupport::textPicture({english}, testSupport::latinFont, 22, textArea.width());
        m_page = std::make_unique<QLabel>();
        m_page->setWindowFlags(Qt::FramelessWindowHint);
        m_page->setPixmap(QPixmap::fromImage(page));
        m_page->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_page->setStyleSheet(QStringLiteral("background: white"));
        m_page->setGeometry(textArea);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));

        m_window = std::make_unique<App>();
        m_window->move(900, 300);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        testSupport::widget<QComboBox>(m_window.get(), "engine")
            ->setCurrentText(ids::labelOf(ids::Engine::offline));
        testSupport::widget<QComboBox>(m_window.get(), "language")
            ->setCurrentText(QStringLiteral("英文"));
    }
    void cleanupTestCase() {
        m_window.reset();
        m_page.reset();
    }
    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<overlay::TranslationOverlay*>(w))
                w->close();
    }

    // Whatever the capture, the user's text is there afterwards and the
    // region's picture is not; with the box ticked the recognised text is.
    void afterCapture_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("copy");
        const QString drag = dragScript(dragged);
        const QString small = dragScript(QRect(300, 500, 10, 10));
        const QString cancel = QStringLiteral("key Escape");
        QTest::newRow("识别, not copied")
            << QByteArray("KEEP") << QByteArray("recognize") << drag << false;
        QTest::newRow("识别, copied")
            << QByteArray("KEEP") << QByteArray("recognize") << drag << true;
        QTest::newRow("截图翻译, box ticked")
            << QByteArray("KEEP") << QByteArray("captureTranslate") << drag << true;
        QTest::newRow("too small a region")
            << QByteArray("KEEP") << QByteArray("recognize") << small << true;
        QTest::newRow("cancelled")
            << QByteArray("KEEP") << QByteArray("recognize") << cancel << true;
        QTest::newRow("empty before") << QByteArray() << QByteArray("recognize") << drag << false;
    }
    void afterCapture() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, button);
        QFETCH(QString, script);
        QFETCH(bool, copy);
        copyResult()->setChecked(copy);
        text()->clear();
        if (before.isEmpty()) {
            QGuiApplication::clipboard()->clear();
            QTRY_COMPARE(clipboardTargets(), QByteArray());
        } else {
            xclip({QStringLiteral("-i")}, before);
            QTRY_COMPARE(clipboardText(), before);
        }

        capture(button.constData(), script);

        const bool recognised =
            button == "recognize" && text()->toPlainText().contains(QStringLiteral("brown"));
        if (qstrcmp(QTest::currentDataTag(), "识别, copied") == 0)
            QVERIFY2(recognised, qPrintable(text()->toPlainText()));
        const QByteArray expected = copy && recognised ? text()->toPlainText().toUtf8() : before;
        QTRY_COMPARE(clipboardText(), expected);
        const QByteArray targets = clipboardTargets();
        QVERIFY2(!targets.contains("image/"), targets.constData());
        QVERIFY2(!targets.contains("x-veldra-region"), targets.constData());
    }

    // A click or a slip of the hand ends nothing: the dialog stays (the Esc
    // that follows cancels it) and the text stays. A real small region is
    // taken and read (the offline engine reads even small pictures).
    void slipKeepsTheText_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("taken");
        const QString thenEscape = QStringLiteral(" sleep 0.5 key Escape");
        QTest::newRow("click") << QStringLiteral("mousemove 300 500 click 1") + thenEscape << false;
        QTest::newRow("slip of 3 px")
            << QStringLiteral("mousemove 300 500 mousedown 1 mousemove 302 502 mousemove 303 "
                              "501 mouseup 1") +
                   thenEscape
            << false;
        QTest::newRow("small region") << dragScript(QRect(300, 500, 10, 10)) << true;
    }
    void slipKeepsTheText() {
        QFETCH(QString, script);
        QFETCH(bool, taken);
        text()->setPlainText(QStringLiteral("earlier"));
        capture("recognize", script);
        const QString said = m_window->statusBar()->currentMessage();
        QVERIFY2(said.startsWith(QStringLiteral("已取消")) != taken, qPrintable(said));
        if (!taken)
            QCOMPARE(text()->toPlainText(), QStringLiteral("earlier"));
    }

    // The translation of the text a recognition replaces goes with it.
    void newRecognitionClearsTheTranslation() {
        auto* result = testSupport::widget<QPlainTextEdit>(m_window.get(), "result");
        text()->setPlainText(QStringLiteral("Hallo Welt"));
        result->setPlainText(QStringLiteral("你好世界"));
        capture("recognize", dragScript(dragged));
        QVERIFY2(text()->toPlainText().contains(QStringLiteral("brown")),
                 qPrintable(text()->toPlainText()));
        QCOMPARE(result->toPlainText(), QString());
    }
};

void setUp() {
    ini::init();
}

VELDRA_TEST_MAIN_WITH(ClipboardKeptTest, setUp)
#include "tst_clipboardKept.moc"
