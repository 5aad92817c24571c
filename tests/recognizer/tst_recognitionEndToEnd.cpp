// A whole recognition as a person does it: the main window's button, the real
// capture library's dialog, a drag sent through XTest, a fake Baidu service,
// and the lines in the main window. The window must not be in the picture.
#include "app/moduleSetUp.h"
#include "presets/presets.h"
#include "settings/ini.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/support/dragPlayer.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "tests/support/widgets.h"
#include "ui/mainPanel.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

using testSupport::FakeBaidu;
using testSupport::fieldValue;

using testSupport::DragPlayer;

namespace {

// Full red and blue with no green, so each channel sits at an end of its range and foreign pixels
// stand out in the check at the end.
const QColor patternColour(255, 0, 255);

} // namespace

class RecognitionEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBaidu> m_baidu;

private slots:
    void initTestCase() {
        // A failed check here ends the run before the drag test starts, so a missing tool or
        // library is reported as itself and not as a dialog that never came up.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "needs xdotool");
        QVERIFY2(QFile::exists(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/libcapture.so")),
                 "the capture library is not beside this program");
        m_baidu = std::make_unique<FakeBaidu>();
        // The fake's settings go in before setUpModules(), so the modules start out with the fake
        // as their service.
        m_baidu->useInDeployment();
        setUpModules();
    }
    void cleanupTestCase() { m_baidu.reset(); }

    void dragIntoMainWindow() {
        // A plain colour under the main window: the picture must show only it.
        QWidget pattern(nullptr, Qt::FramelessWindowHint);
        pattern.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, patternColour);
        pattern.setPalette(palette);
        // Covers x 100 to 799 and y 100 to 599. The drag from (200, 200) to (399, 299) lies wholly
        // inside it, so with the main window gone every dragged pixel should be the pattern's.
        pattern.setGeometry(100, 100, 700, 500);
        pattern.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pattern));

        App window;
        // Puts the window's corner 50 pixels up and left of where the drag starts, so a window
        // that stayed on screen would cover part of the picture.
        window.move(150, 150);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.raise();
        QTest::qWait(100); // over the pattern, likely: the check below only gets stricter
        auto* engine = window.findChild<QComboBox*>(QStringLiteral("engine"));
        auto* language = window.findChild<QComboBox*>(QStringLiteral("language"));
        auto* recognize = window.findChild<QPushButton*>(QStringLiteral("recognize"));
        auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("text"));
        QVERIFY2(engine && language && recognize && text, "the main window lacks a widget");
        engine->setCurrentText(presets::ocrName::baiduOcr);
        language->setCurrentText(QStringLiteral("英文"));
        testSupport::MessageBoxWatcher boxes;

        bool played = false;
        {
            // The player is made before the click, because the dialog it drags in comes up only as
            // a result of that click. The stop at (300, 250) gives the dialog a move with the
            // button held before the final corner.
            DragPlayer player(QStringLiteral(
                "mousemove 200 200 mousedown 1 mousemove 300 250 mousemove 399 299 mouseup 1"));
            recognize->click();
            QVERIFY(testSupport::windowIdle(&window));
            // Read while the player still exists, but checked after the block, when it is gone.
            played = player.played();
        }

        QVERIFY2(played, "the capture dialog never came up");
        QVERIFY(boxes.boxes().isEmpty());
        QCOMPARE(text->toPlainText(), QStringLiteral("第一行\nsecond line"));
        QVERIFY(window.isVisible());

        const auto sent = m_baidu->recognitions();
        // Must hold before sent[0] is read below; a mismatch leaves the test here.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(fieldValue(sent[0].fields, QStringLiteral("language_type")),
                 QStringLiteral("ENG"));
        const QImage picture = QImage::fromData(
            QByteArray::fromBase64(fieldValue(sent[0].fields, QStringLiteral("image")).toLatin1()),
            "JPG");
        // Both ends of the drag count: 200 to 399 is 200 pixels, 200 to 299 is 100. This also
        // catches a picture that could not be decoded, which would be 0 by 0 and pass the loop
        // below without a single pixel compared.
        QCOMPARE(picture.size(), QSize(200, 100));
        int strangers = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // JPG is lossy, so each channel may be off by up to 40. A pixel of (230, 20, 240)
                // differs by 25, 20 and 15 and passes; white differs by 255 in green and counts as
                // a stranger.
                if (qAbs(c.red() - patternColour.red()) > 40 ||
                    qAbs(c.green() - patternColour.green()) > 40 ||
                    qAbs(c.blue() - patternColour.blue()) > 40)
                    ++strangers;
            }
        QVERIFY2(strangers == 0,
                 qPrintable(QStringLiteral("%1 pixels are not the pattern: the main window was "
                                           "in the picture")
                                .arg(strangers)));
    }
};

VELDRA_TEST_MAIN_WITH(RecognitionEndToEndTest, ini::init)
#include "tst_recognitionEndToEnd.moc"
