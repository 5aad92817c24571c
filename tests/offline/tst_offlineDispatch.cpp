// ocr() with the offline engine: every exit, from the capture test double
// (libcapture.so beside this program, leaving our picture on the clipboard) to
// the answer, and no byte sent anywhere.
#include "app/moduleSetUp.h"
#include "engines/offlineEngine.h"
#include "engines/tesseractReader.h"
#include "recognizer/ocr.h"
#include "recognizer/screenshot.h"
#include "tests/support/fakeService.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/tessdataFolder.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"
#include "ui/failureBoxes.h"

#include <QClipboard>
#include <QWidget>

#include <atomic>
#include <memory>

using namespace testSupport;

// Feeds the offline engine rows of picture, language and installed data, and compares the answer,
// the warning boxes shown and a count of requests reaching a local server. The environment is
// prepared once before the modules are set up; each row then adds its own data folders and
// clipboard content, which the cleanup between rows partly undoes. The last two tests skip capture
// and clipboard and hand a picture straight to recognize(), to check what it reports besides the
// lines.
Q_DECLARE_METATYPE(LineList)

namespace {

LineList lines(const QStringList& texts) {
    LineList out;
    for (const QString& t : texts)
        out.append(LineRecord{t});
    return out;
}

// What is installed: everything; Tesseract's English and Chinese data alone;
// PP-OCR missing; PP-OCR missing and Tesseract's Chinese data too.
enum class Data { Installed, EnglishAndChinese, NoPpocr, NoPpocrEnglishOnly };

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template and must be
// used at global scope. Without it the enum could not be a test data column.
Q_DECLARE_METATYPE(Data)

class OfflineDispatchTest : public QObject {
    Q_OBJECT

    QWidget m_window;
    // Declared after the window it points to, so it is built after it and destroyed before it. The
    // window is there so that boxes have an owner, which exits() checks.
    FailureBoxes m_report{&m_window};
    FakeService m_anyService; // every online host points here
    // Atomic because the server's handler counts on another thread than the one that reads it. It
    // is not reset between rows, so one request also fails the rows of exits() that follow.
    std::atomic<int> m_sent{0};
    TessdataFolder m_englishOnly{{QStringLiteral("eng")}};
    TessdataFolder m_englishAndChinese{{QStringLiteral("eng"), QStringLiteral("chi_sim")}};
    // Nothing is written here: pointing VELDRA_PPOCR_DIR at this empty folder is how a row makes
    // PP-OCR missing.
    QTemporaryDir m_noModels;

private slots:
    void initTestCase() {
        // A failure here makes Qt Test skip the test functions, rather than fail each for want of
        // the library.
        QVERIFY2(QFile::exists(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/libcapture.so")),
                 "the test double of the capture library is missing");
        // Runs before a route is matched, so a request to any path counts. Unhandled lets the
        // server go on to its normal routing.
        m_anyService.server().set_pre_routing_handler([this](const auto&, auto&) {
            ++m_sent;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_anyService.start();
        for (const char* name : {"VELDRA_BAIDU_HOST", "VELDRA_SOGOU_HOST", "VELDRA_TENCENT_HOST"})
            qputenv(name, m_anyService.host().toUtf8());
        setUpModules();
        // The dialog answers "region chosen" and leaves our picture on the clipboard.
        qputenv("VELDRA_FAKE_CAPTURE_ANSWER", "1");
    }

    // Runs after each row, failed ones too. Taking the notice discards it, so one left by a
    // fallback to Tesseract cannot reach the next row.
    void cleanup() {
        qunsetenv("TESSDATA_PREFIX");
        qunsetenv("VELDRA_PPOCR_DIR");
        offlineEngine::takeNotice();
    }

    void exits_data() {
        QTest::addColumn<QImage>("picture"); // null: nothing on the clipboard
        QTest::addColumn<QString>("language");
        QTest::addColumn<Data>("data");
        QTest::addColumn<LineList>("answer");
        QTest::addColumn<QStringList>("boxes");
        const QStringList mixed{QStringLiteral("打开 Settings 菜单，选择 Language 选项"),
                                QStringLiteral("点击 OK 按钮保存设置")};
        const QImage text = textPicture(mixed, chineseFont, 14);
        // Not the network: an offline failure says what failed.
        const QString network = QStringLiteral("可能的失败原因|离线识别失败");

        // The recogniser sees no space beside a Chinese character.
        QTest::newRow("lines") << text << "中英" << Data::Installed
                               << lines({QStringLiteral("打开Settings菜单，选择Language选项"),
                                         QStringLiteral("点击OK按钮保存设置")})
                               << QStringList();
        // The same picture as the row before, but the spaces beside Chinese characters are kept,
        // so the answer shows which reader ran.
        QTest::newRow("PP-OCR missing: Tesseract reads, no box")
            << text << "中英" << Data::NoPpocr << lines(mixed) << QStringList();
        QTest::newRow("English at 12 pixels")
            << textPicture({QStringLiteral("Settings saved to the configuration file.")}, latinFont,
                           12)
            << "英文" << Data::Installed
            << lines({QStringLiteral("Settings saved to the configuration file.")})
            << QStringList();
        QTest::newRow("no text: an empty list, not the empty result")
            << blank(200, 60) << "中英" << Data::Installed << LineList() << QStringList();
        // The 15 px rule is the online services'; the offline readers pad small pictures.
        QTest::newRow("15 pixels is not too small offline")
            << blank(15, 40) << "中英" << Data::Installed << LineList() << QStringList();
        QTest::newRow("a line 10 px high")
            << inkCrop(textPicture({QStringLiteral("Settings saved.")}, latinFont, 11), 1) << "英文"
            << Data::Installed << lines({QStringLiteral("Settings saved.")}) << QStringList();
        QTest::newRow("no picture")
            << QImage() << "中英" << Data::Installed << emptyResult() << QStringList();
        QTest::newRow("language data not installed")
            << text << "日语" << Data::EnglishAndChinese << emptyResult()
            << QStringList{QStringLiteral(
                   "警告|缺少日语识别数据，请安装 tesseract-ocr-jpn（识别数据目录：FOLDER）")};
        // PP-OCR has to be missing as well: with it present, 中英 would not need Tesseract's Chinese
        // data.
        QTest::newRow("Chinese data missing")
            << text << "中英" << Data::NoPpocrEnglishOnly << emptyResult()
            << QStringList{QStringLiteral(
                   "警告|缺少中英识别数据，请安装 tesseract-ocr-chi-sim（识别数据目录：FOLDER）")};
        QTest::newRow("unknown language name")
            << text << "火星文" << Data::Installed << emptyResult() << QStringList{network};
    }
    void exits() {
        QFETCH(QImage, picture);
        QFETCH(QString, language);
        QFETCH(Data, data);
        QFETCH(LineList, answer);
        QFETCH(QStringList, boxes);
        if (data == Data::NoPpocr || data == Data::NoPpocrEnglishOnly)
            qputenv("VELDRA_PPOCR_DIR", m_noModels.path().toLocal8Bit());
        const TessdataFolder* tessdata = nullptr;
        if (data == Data::NoPpocrEnglishOnly)
            tessdata = &m_englishOnly;
        else if (data == Data::EnglishAndChinese)
            tessdata = &m_englishAndChinese;
        // The folder's path is known only at run time, so FOLDER in the expected text is filled in
        // here. Installed and NoPpocr leave the pointer null and use the machine's own data.
        if (tessdata) {
            tessdata->use();
            boxes.replaceInStrings(QStringLiteral("FOLDER"), tessdata->path());
        }
        if (picture.isNull())
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setImage(picture);

        // Created before the call so that it is already watching when ocr() shows a box.
        MessageBoxWatcher watcher;
        const LineList got =
            recognizer::ocr(m_report, ids::labelOf(ids::Engine::offline), language);

        QStringList shown;
        for (const auto& box : watcher.boxes()) {
            // Title and text are joined as "title|text", with the text cut before its first
            // "\n原因：" line, so the detailed cause is not compared. A text without that line is
            // kept whole.
            shown << box.title + u'|' + box.text.section(QStringLiteral("\n原因："), 0, 0);
            QVERIFY(box.hasOwner);
            QCOMPARE(box.icon, QMessageBox::Warning);
        }
        // Comparing whole lists also catches an extra box, a missing one or a wrong order.
        QCOMPARE(shown, boxes);
        QCOMPARE(got, answer);
        // The picture must not stay behind on disk, whichever exit was taken.
        QVERIFY(!QFile::exists(recognizer::screenshotPath()));
        QCOMPARE(m_sent.load(), 0);
    }

    // Tesseract alone, by its own name, for comparisons.
    void tesseractByName() {
        const QStringList mixed{QStringLiteral("打开 Settings 菜单，选择 Language 选项")};
        MessageBoxWatcher watcher;
        const recognizer::Recognition got =
            recognizer::recognize(m_report, textPicture(mixed, chineseFont, 16),
                                  ids::Engine::tesseract, ids::Language::zhEn);
        QCOMPARE(got.lines, lines(mixed));
        QCOMPARE(got.engine, ids::Engine::tesseract);
        QVERIFY(!got.leftMachine);
        QVERIFY(watcher.boxes().isEmpty());
    }

    void recognitionNamesTheEngine() {
        const recognizer::Recognition got = recognizer::recognize(
            m_report, textPicture({QStringLiteral("Hello world")}, latinFont, 16),
            ids::Engine::offline, ids::Language::en);
        QCOMPARE(got.lines, lines({QStringLiteral("Hello world")}));
        // The engine named is the one asked for, offline, not the reader that did the work beneath
        // it.
        QCOMPARE(got.engine, ids::Engine::offline);
        QVERIFY(got.seconds > 0);
        QVERIFY(!got.leftMachine);
    }
};

VELDRA_TEST_MAIN_WITH(OfflineDispatchTest, [] {})
#include "tst_offlineDispatch.moc"
