// The main window's recognition against the fake Baidu service when the user
// cancels, hands over a picture on purpose, waits on a hung service, or meets
// a failure: what is sent, what is kept, what the window and its boxes say.
#include "app/moduleSetUp.h"
#include "engines/offlineEngine.h"
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "recognizer/ocr.h"
#include "recognizer/screenshot.h"
#include "settings/ini.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "tests/support/widgets.h"
#include "tests/trust/pngHeader.h"
#include "ui/mainPanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/resource.h>

using testSupport::FakeBaidu;

namespace {

// Stands in the text area before each test. Cancelled and failed recognitions must leave it as it
// is, and a successful one replaces it.
const QString typed = QStringLiteral("the user's own text");
// The two lines that init lets the service answer, joined by a line break; change both together.
const QString recognised = QStringLiteral("第一行\nsecond line");

QImage picture() {
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Counts the close requests a window gets.
class CloseCounter : public QObject {
public:
    int closes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close)
            ++closes;
        // False lets the event travel on to the window, so counting does not alter how it closes.
        return false;
    }
};

} // namespace

// One window and one fake service are shared by all the tests, so the tests are kept apart by
// init, which Qt Test runs before every data row. A test that needs a hanging service makes its
// own FakeBaidu and points the program at it for that row.
class RecognitionTrustTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBaidu> m_baidu;
    std::unique_ptr<App> m_app;
    // Holds the pictures the tests write and is deleted with them when the test object goes.
    QTemporaryDir m_dir;

    template <typename T>
    T* child(const char* name) {
        return testSupport::widget<T>(m_app.get(), name);
    }
    QString text() { return child<QPlainTextEdit>("text")->toPlainText(); }
    QString status() { return m_app->statusBar()->currentMessage(); }
    // The service outlives the single test, so tests take this count before they act and compare
    // against it afterwards instead of expecting an absolute number.
    int sent() const { return m_baidu->recognitions().size(); }

    // The settings must point at the service before recognizer::setUp runs. A test may pass a
    // local service that is destroyed when it returns, since init switches back to m_baidu before
    // the next row.
    void useService(const FakeBaidu& service) {
        service.useInDeployment();
        recognizer::setUp();
    }

    // A drop on the text area, as a file manager or another program makes it.
    void drop(QMimeData* data) {
        // A text edit is a scroll area, and drag and drop events reach such a widget through its
        // viewport, not through the outer widget.
        QWidget* target = child<QPlainTextEdit>("text")->viewport();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers before it returns, and the data stays with the caller, so callers can
        // pass a QMimeData from their own stack. The enter event comes first, as in a real drag,
        // and its acceptance shows that the window would take the drop.
        QApplication::sendEvent(target, &enter);
        QVERIFY2(enter.isAccepted(), "the drag was refused");
        QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }

private slots:
    void initTestCase() {
        // One hungServiceCanBeLeft row closes the window and shows it again; without this line,
        // closing it could end the test program.
        QApplication::setQuitOnLastWindowClosed(false);
        m_baidu = std::make_unique<FakeBaidu>();
        // The settings have to be in place before the modules are set up, and the modules before
        // the window is built.
        m_baidu->useInDeployment();
        setUpModules();
        m_app = std::make_unique<App>();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
    }
    void init() {
        useService(*m_baidu);
        // Takes back the 503 and the broken or error bodies that failureNamesItsCause leaves in
        // the shared service.
        m_baidu->answerStatus(200);
        m_baidu->answerLines({QStringLiteral("第一行"), QStringLiteral("second line")});
        // Needed after unwritablePictureIsNamed, which leaves the offline engine selected and
        // would keep later pictures away from the fake service.
        child<QComboBox>("engine")->setCurrentText(presets::ocrName::baiduOcr);
        child<QPlainTextEdit>("text")->setPlainText(typed);
        // Left set, the answer of a cancelled capture would still apply in the tests that follow.
        qunsetenv("VELDRA_FAKE_CAPTURE_ANSWER");
        qputenv("VELDRA_FAKE_PICTURE", "200x60");
    }
    void cleanupTestCase() {
        // The window goes first, so it never exists without the service it was set up to talk to.
        m_app.reset();
        m_baidu.reset();
    }

    // An older picture on the clipboard must not leave the machine when the
    // capture dialog ends without a region.
    void cancelledCaptureSendsNothing_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("Esc or right click") << QByteArray("0");
        QTest::newRow("dialog cannot run") << QByteArray("-1");
    }
    void cancelledCaptureSendsNothing() {
        QFETCH(QByteArray, answer);
        QGuiApplication::clipboard()->setImage(picture());
        qputenv("VELDRA_FAKE_CAPTURE_ANSWER", answer);
        testSupport::MessageBoxWatcher boxes;
        const int before = sent();

        child<QPushButton>("recognize")->click();
        // The checks for "nothing sent" mean something only once the window has settled; straight
        // after the click a request might merely not have left yet.
        QVERIFY(testSupport::windowIdle(m_app.get()));

        QCOMPARE(sent(), before);
        QCOMPARE(text(), typed);
        QVERIFY2(status().contains(QStringLiteral("取消")), qPrintable(status()));
        QVERIFY(boxes.boxes().isEmpty());
        // After a cancel the user must be able to try again: the window is on screen and its
        // button is enabled.
        QVERIFY(m_app->isVisible());
        QVERIFY(child<QPushButton>("recognize")->isEnabled());
    }

    void chosenPicturesAreRecognised_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("clipboard button") << "clipboard";
        QTest::newRow("file") << "file";
        QTest::newRow("dropped file") << "dropped file";
        QTest::newRow("dropped file, name not UTF-8") << "dropped raw name";
        QTest::newRow("dropped picture") << "dropped picture";
    }
    // Each way in is a deliberate choice of a picture, so all five share one expectation: one more
    // request, the recognised text in place of the typed one, and no message box.
    void chosenPicturesAreRecognised() {
        QFETCH(QString, entry);
        testSupport::MessageBoxWatcher boxes;
        const int before = sent();
        const QString file = m_dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture().save(file));
        if (entry == "clipboard") {
            QGuiApplication::clipboard()->setImage(picture());
            child<QPushButton>("recognizeClipboard")->click();
        } else if (entry == "file") {
            m_app->recognizeFile(file);
        } else if (entry == "dropped file") {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(file)});
            // The drop offers the address as text as well. The text area must not insert it, which
            // the comparison with the recognised text below would reveal.
            data.setText(QUrl::fromLocalFile(file).toString());
            drop(&data);
        } else if (entry == "dropped raw name") {
            // The bytes FF and FE never occur in UTF-8, so a QString cannot carry this name
            // faithfully. That is why the copy is written with fopen on the raw bytes instead of
            // QFile.
            const QByteArray name = QFile::encodeName(m_dir.path()) + "/\xff\xfe-bild.png";
            QFile source(file);
            QVERIFY(source.open(QIODevice::ReadOnly));
            FILE* out = std::fopen(name.constData(), "wb");
            QVERIFY2(out, "cannot create the file with a raw name");
            const QByteArray bytes = source.readAll();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
            std::fclose(out);
            QMimeData data;
            // The slashes are excluded from the encoding to keep the path's structure, while the
            // two raw bytes become %FF%FE. The address thus ends in "/%FF%FE-bild.png" and keeps
            // the exact name without passing through a QString.
            data.setUrls({QUrl::fromEncoded("file://" + name.toPercentEncoding("/"))});
            drop(&data);
            // The file must stay until the program has read it; a request at the service shows
            // that it has.
            QTRY_COMPARE(sent(), before + 1);
            std::remove(name.constData()); // QDir cannot name it to remove it
        } else {
            // Only image data and no address, as when a picture is dragged straight out of another
            // program.
            QMimeData data;
            data.setImageData(picture());
            drop(&data);
        }
        QTRY_COMPARE(sent(), before + 1);
        QTRY_COMPARE(text(), recognised);
        QVERIFY(boxes.boxes().isEmpty());
        // Waits for the call to finish completely, so that the next row starts with a window that
        // accepts a recognition.
        QTRY_VERIFY(child<QPushButton>("recognize")->isEnabled());
    }

    // A picture in a format no reader here knows is still a picture: named
    // as such, not taken for an empty clipboard.
    void clipboardPictureOfUnknownFormatIsNamed() {
        testSupport::MessageBoxWatcher boxes;
        const int before = sent();
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/webp"),
                      QByteArray("RIFF\x24\0\0\0WEBPVP8 ") + QByteArray(24, '\x10'));
        QGuiApplication::clipboard()->setMimeData(data); // takes it
        child<QPushButton>("recognizeClipboard")->click();
        QTRY_COMPARE(boxes.boxes().size(), 1);
        // The box and the status line must both name the type taken from the clipboard, and the
        // count and text below show that the picture went no further.
        const QString said = boxes.boxes().first().text;
        QVERIFY2(said.contains(QStringLiteral("不支持这种图片格式：image/webp")), qPrintable(said));
        QVERIFY2(status().contains(QStringLiteral("image/webp")), qPrintable(status()));
        QCOMPARE(sent(), before);
        QCOMPARE(text(), typed);
    }

    void oversizedPictureIsRefusedBeforeDecoding_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // That is 900 million pixels, about 3.6 GB at four bytes each.
        QTest::newRow("30000 × 30000") << 30000 << 30000;
        // One pixel over the limit on a side but only 1,638,500 pixels in all, so a check of the
        // area alone would let it through.
        QTest::newRow("one side over 16384") << 16385 << 100;
    }
    void oversizedPictureIsRefusedBeforeDecoding() {
        QFETCH(int, width);
        QFETCH(int, height);
        const QString file = m_dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(testSupport::writePngHeader(file, width, height));
        testSupport::MessageBoxWatcher boxes;
        const int before = sent();

        m_app->recognizeFile(file);
        QVERIFY(testSupport::windowIdle(m_app.get()));

        QCOMPARE(sent(), before);
        QCOMPARE(text(), typed);
        // Built as the program writes it, for example "16385 × 100". Finding the size in the
        // message shows that the header was read; a failed decoding would not be enough to pass.
        const QString size = QStringLiteral("%1 × %2").arg(width).arg(height);
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY2(boxes.boxes().first().text.contains(size), qPrintable(boxes.boxes().first().text));
        QVERIFY2(status().contains(size), qPrintable(status()));
    }

    // The window stays up and answers while the service hangs; cancel and
    // close both end the call at once, with no box.
    void hungServiceCanBeLeft_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("取消 button") << false;
        QTest::newRow("window closed") << true;
    }
    void hungServiceCanBeLeft() {
        QFETCH(bool, close);
        // Local to this row, so the shared service never has a held request left over from it.
        FakeBaidu hung;
        hung.hangRecognitions();
        useService(hung);
        QGuiApplication::clipboard()->setImage(picture());
        testSupport::MessageBoxWatcher boxes;
        CloseCounter closes;
        m_app->installEventFilter(&closes);
        bool progressShown = false;
        bool windowShown = false;
        // Armed before the click so that it fires even if the click itself runs the event loop
        // until the call ends. The delay gives the request time to reach the service and the
        // progress bar time to appear.
        QTimer::singleShot(800, m_app.get(), [&] {
            progressShown = child<QProgressBar>("progress")->isVisible();
            windowShown = m_app->isVisible();
            if (close)
                m_app->close();
            else
                QTest::mouseClick(child<QPushButton>("cancel"), Qt::LeftButton);
        });

        child<QPushButton>("recognizeClipboard")->click();
        QVERIFY(testSupport::windowIdle(m_app.get()));

        // Checked here and not in the timer's lambda, where a failing QVERIFY would leave only the
        // lambda and let the test run on.
        QVERIFY(progressShown);
        QVERIFY(windowShown);
        // Exactly one: the request did go out, and leaving the call did not start another try.
        QCOMPARE(hung.recognitions().size(), 1);
        QCOMPARE(text(), typed);
        QVERIFY(boxes.boxes().isEmpty());
        if (close) {
            // The first request is held while the call ends, the second closes.
            QTRY_COMPARE(closes.closes, 2);
            QVERIFY(!m_app->isVisible());
            // The window is shared with the tests that follow, and they expect it on screen.
            m_app->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
        } else {
            QVERIFY2(status().contains(QStringLiteral("取消")), qPrintable(status()));
        }
        m_app->removeEventFilter(&closes);
        QVERIFY(child<QPushButton>("recognize")->isEnabled());
    }

    // Each failure keeps the fixed text and names its cause under it.
    void failureNamesItsCause_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing keys") << "keys"
                                      << "VELDRA_BAIDU_API_KEY、VELDRA_BAIDU_SECRET_KEY";
        QTest::newRow("certificate not trusted") << "certificate"
                                                 << "证书不受信任";
        QTest::newRow("HTTP status and message") << "status"
                                                 << "HTTP 503：service unavailable now";
        QTest::newRow("service error") << "error code"
                                       << "Open api qps request limit reached";
        QTest::newRow("broken answer") << "broken"
                                       << "无法解析";
        QTest::newRow("request time-out") << "hang"
                                          << "超时";
    }
    // Each branch sets up one fault and then all rows take the same path: a clipboard recognition
    // that must keep the text and show one box. Faults in the settings need presets::setUp to take
    // effect, as changing the environment alone does not reload them.
    void failureNamesItsCause() {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        // Used by the time-out row only, but declared out here so that it lives until the call is
        // over.
        FakeBaidu hung;
        if (fault == "keys") {
            qunsetenv("VELDRA_BAIDU_API_KEY");
            qunsetenv("VELDRA_BAIDU_SECRET_KEY");
            presets::setUp();
            recognizer::setUp();
        } else if (fault == "certificate") {
            qunsetenv("VELDRA_CA_BUNDLE");
            presets::setUp();
        } else if (fault == "status") {
            m_baidu->answerStatus(503);
            // The message is expected behind the status, so this row must show "HTTP 503：service
            // unavailable now".
            m_baidu->answerBody(R"({"message":"service unavailable now"})");
        } else if (fault == "error code") {
            // The HTTP status is still the 200 from init, so the failure can be recognised only
            // from the body.
            m_baidu->answerBody(
                R"({"error_code":18,"error_msg":"Open api qps request limit reached"})");
        } else if (fault == "broken") {
            // The array and the object are never closed, so this is not valid JSON although it
            // starts like a good answer.
            m_baidu->answerBody("{\"words_result\":[");
        } else {
            hung.hangRecognitions();
            useService(hung);
            // Short limits make the hanging request fail within the time the test waits for the
            // window.
            http::setTimeLimits({1000, 1000});
        }
        QGuiApplication::clipboard()->setImage(picture());
        testSupport::MessageBoxWatcher boxes;

        child<QPushButton>("recognizeClipboard")->click();
        QVERIFY(testSupport::windowIdle(m_app.get()));
        // Ends the short limits, which init does not reset and which would otherwise apply to
        // later tests.
        http::setTimeLimits({});

        QCOMPARE(text(), typed);
        QVERIFY2(boxes.boxes().size() == 1, qPrintable(status()));
        const testSupport::MessageBoxWatcher::Box box = boxes.boxes().first();
        QCOMPARE(box.title, QStringLiteral("可能的失败原因"));
        QVERIFY2(box.text.startsWith(QStringLiteral("1.网络连接失败\n")), qPrintable(box.text));
        QVERIFY2(box.text.contains(cause), qPrintable(box.text));
        QVERIFY2(status().contains(cause), qPrintable(status()));
    }

    // Not the network: an offline recognition whose picture cannot be written
    // says why. The file size limit stands in for a full disk, which a test
    // cannot make without privileges.
    void unwritablePictureIsNamed() {
        child<QComboBox>("engine")->setCurrentText(ids::labelOf(ids::Engine::offline));
        QGuiApplication::clipboard()->setImage(picture());
        testSupport::MessageBoxWatcher boxes;

        rlimit before{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        // Only the soft limit drops, to 16 bytes, less than an image file needs. Keeping the hard
        // limit as it was lets the process raise the soft one again without privileges.
        const rlimit tiny{16, before.rlim_max};
        // Writing past the limit raises SIGXFSZ, which by default kills the process. With the
        // signal ignored, the write fails with EFBIG instead and the program can report it.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &tiny) == 0);
        child<QPushButton>("recognizeClipboard")->click();
        QVERIFY(testSupport::windowIdle(m_app.get()));
        // The limit covers every file this process writes, a redirected test log included, so it
        // is lifted before the results are compared.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY2(boxes.boxes().size() == 1, qPrintable(status()));
        const QString boxText = boxes.boxes().first().text;
        QVERIFY2(boxText.contains(QStringLiteral("文件大小超出系统限制")), qPrintable(boxText));
        // The fixed network text that failureNamesItsCause demands would mislead here, since the
        // offline engine failed on a local file.
        QVERIFY2(!boxText.contains(QStringLiteral("网络连接失败")), qPrintable(boxText));
        QCOMPARE(text(), typed);
    }
};

VELDRA_TEST_MAIN_WITH(RecognitionTrustTest, ini::init)
#include "tst_recognitionTrust.moc"
