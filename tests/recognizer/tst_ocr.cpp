// ocr() from the capture dialog to the answer: a test double of the capture
// library (libcapture.so beside this program) puts a chosen picture on the
// clipboard, and fake Baidu, Sogou and Tencent services answer on 127.0.0.1.
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "recognizer/ocr.h"
#include "recognizer/screenshot.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/support/choiceIds.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "ui/failureBoxes.h"

#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <memory>

using testSupport::decodeForm;
using testSupport::FakeBaidu;
using testSupport::FakeService;
using testSupport::fieldValue;

namespace {

const QString baidu = presets::ocrName::baiduOcr;
const QString sogou = presets::ocrName::uploadReader;
const QString tencent = presets::ocrName::signedReader;

// Expected boxes are written as title, bar, text, the form boxes() returns. The part before the
// bar is the title.
const QString saveRead =
    QStringLiteral("警告|截图临时文件保存、读取失败。如遇安全管家拦截，请务必点击“允许修改”");
const QString network = QStringLiteral("可能的失败原因|1.网络连接失败");
const QString sogouBox = QStringLiteral("警告|获取结果失败");

LineList lines(const QStringList& texts) {
    LineList result;
    for (const QString& t : texts)
        result.append(LineRecord{t});
    return result;
}

// Each line carries a line feed at its end that the expected results do not have, so the reader
// has to remove it. The frame holds the four corners as "x,y" strings.
QByteArray sogouAnswer(const QStringList& texts) {
    QJsonArray result;
    for (const QString& t : texts)
        result.append(QJsonObject{{"content", t + QStringLiteral("\n")},
                                  {"frame", QJsonArray{"0,0", "10,0", "10,10", "0,10"}}});
    return QJsonDocument(QJsonObject{{"success", 1}, {"result", result}}).toJson();
}

// ret 0 marks success, and the lines are the itemstring values under data. The coordinates and
// word lists stay empty, so the reader must manage without them.
QByteArray tencentAnswer(const QStringList& texts) {
    QJsonArray items;
    for (const QString& t : texts)
        items.append(
            QJsonObject{{"itemstring", t}, {"itemcoord", QJsonArray{}}, {"words", QJsonArray{}}});
    return QJsonDocument(QJsonObject{{"ret", 0},
                                     {"msg", "ok"},
                                     {"data", QJsonObject{{"angle", "0"}, {"item_list", items}}}})
        .toJson();
}

// One engine's fake: records what arrives and answers with a chosen body.
struct FakeEngine {
    // One request as either engine sends it: a Sogou request fills fileName, a Tencent request
    // fills the form. The picture holds decoded bytes in both cases, so tests can treat them
    // alike.
    struct Received {
        FakeBaidu::Recognition form; // Tencent
        QString fileName;            // Sogou
        QByteArray picture;
    };

    // The handler keeps a pointer to this object, so a FakeEngine must not be copied or moved; the
    // tests hold it in a unique_ptr. The route is set before the service starts, so no request can
    // arrive without a handler.
    FakeEngine(FakeService::Scheme scheme, const char* path)
        : service(scheme) {
        service.server().Post(path, [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on a thread of the server while the test runs on its own, so both
            // the answer and the recorded requests are used under the lock.
            std::lock_guard<std::mutex> guard(lock);
            Received r;
            // The two upload styles are told apart by the "pic" part: with it the body is a
            // multipart upload of raw bytes, without it a form with the picture as base64 in
            // "image".
            if (req.has_file("pic")) {
                const auto file = req.get_file_value("pic");
                r.fileName = QString::fromStdString(file.filename);
                r.picture = QByteArray::fromStdString(file.content);
            } else {
                r.form.fields = decodeForm(QByteArray::fromStdString(req.body));
                r.picture = QByteArray::fromBase64(
                    fieldValue(r.form.fields, QStringLiteral("image")).toLatin1());
            }
            received.append(r);
            // Deletes the file while the recognition is still waiting for its answer, so it is
            // already gone when the program wants to remove it.
            if (removeScreenshotFirst)
                QFile::remove(recognizer::screenshotPath());
            res.set_content(body.toStdString(), "application/json");
        });
        service.start();
    }
    void answer(const QByteArray& b) {
        std::lock_guard<std::mutex> guard(lock);
        body = b;
    }
    // Returns a copy taken under the lock, which the test can read while further requests arrive.
    QList<Received> requests() {
        std::lock_guard<std::mutex> guard(lock);
        return received;
    }

    FakeService service;
    std::mutex lock;
    QByteArray body;
    bool removeScreenshotFirst = false;
    QList<Received> received;
};

// Bytes that are not a JPEG give a null image of size 0x0, so comparing the size also checks that
// a readable JPEG was sent.
QSize pictureSize(const QByteArray& bytes) {
    return QImage::fromData(bytes, "JPG").size();
}

// What the recognition did with the temporary file. A marker file is put at
// its path first, so "never written" and "deleted" can be told apart.
enum class FileState { Untouched, Left, Deleted };

const QByteArray marker("marker, not a picture");

// Must run before the recognition. The text is no picture, so fileState() cannot confuse it with a
// saved screenshot.
void placeMarker() {
    QFile file(recognizer::screenshotPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(marker);
}

// A file of someone else's that a link at the temporary path points to.
QString victimPath() {
    return QFileInfo(recognizer::screenshotPath()).dir().filePath(QStringLiteral("victim.txt"));
}

// True only when all 8 bytes were written and others may read the file. That permission is set on
// purpose: if the program restricted its own file through the link, the bit would be lost here.
bool writeVictim() {
    QFile file(victimPath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("not ours") == 8 &&
           file.setPermissions(file.permissions() | QFileDevice::ReadOther);
}

FileState fileState() {
    const QString path = recognizer::screenshotPath();
    // exists() follows a link and reports false when its target is gone. The second test keeps
    // such a dangling link from passing as deleted.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return FileState::Deleted;
    QFile file(path);
    // A folder at the path cannot be opened as a file, so it ends up as Left, like any file with
    // other content.
    if (file.open(QIODevice::ReadOnly) && file.readAll() == marker)
        return FileState::Untouched;
    return FileState::Left;
}

// How a row breaks the acquisition.
enum class Trap { None, PathIsFolder, PathIsLink, SogouDown };

} // namespace

// addColumn and QFETCH carry values in QVariant, which has to know these types. The macro must
// stand outside any namespace, hence its place after the closing brace.
Q_DECLARE_METATYPE(FileState)
Q_DECLARE_METATYPE(Trap)
Q_DECLARE_METATYPE(LineList)

class OcrTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBaidu> m_baidu;
    std::unique_ptr<FakeEngine> m_sogou;
    std::unique_ptr<FakeEngine> m_tencent;
    std::unique_ptr<testSupport::MessageBoxWatcher> m_boxes;
    QWidget m_window;
    FailureBoxes m_report{&m_window};
    LineList recognise(const QString& picture, const QString& engine,
                       const QString& language = QStringLiteral("中英")) {
        qputenv("VELDRA_FAKE_PICTURE", picture.toLatin1());
        return recognizer::ocr(m_report, engine, language);
    }

    // Cuts the text at the line that introduces the cause, since causes differ from case to case.
    // Text without that line is kept whole.
    QStringList boxes() const {
        QStringList shown;
        // The fixed text; the cause under it is checked where it matters.
        for (const auto& box : m_boxes->boxes())
            shown << box.title + QLatin1Char('|') +
                         box.text.section(QStringLiteral("\n原因："), 0, 0);
        return shown;
    }

    // Counts recognition requests only. Requests for a Baidu token are not included.
    int servicesAsked() const {
        return m_baidu->recognitions().size() + m_sogou->requests().size() +
               m_tencent->requests().size();
    }

    void removeTraps() {
        const QString path = recognizer::screenshotPath();
        // The path may hold a folder, a file or a link. The first call clears a folder and the
        // second a file or link; for a link it removes the link itself and not the file it names.
        QDir(path).removeRecursively();
        QFile::remove(path);
    }

private slots:
    void initTestCase() {
        // Checked once at the start, because without the double every later test would fail in a
        // way that hides the cause.
        QVERIFY2(QFile::exists(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/libcapture.so")),
                 "the test double of the capture library is missing");
    }

    void init() {
        m_baidu = std::make_unique<FakeBaidu>();
        m_baidu->answerLines({QStringLiteral("百度一"), QStringLiteral("百度二")});
        // The fakes come first because their addresses are known only once they run. Then the
        // environment gets those addresses, and only after that do the two setUp() calls take it
        // in.
        m_sogou = std::make_unique<FakeEngine>(FakeService::Scheme::Http, "/v2/ocr/json");
        m_sogou->answer(sogouAnswer({QStringLiteral("搜狗一"), QStringLiteral("搜狗二")}));
        m_tencent = std::make_unique<FakeEngine>(FakeService::Scheme::Https,
                                                 "/fcgi-bin/ocr/ocr_generalocr");
        m_tencent->answer(tencentAnswer({QStringLiteral("腾讯一"), QStringLiteral("腾讯二")}));
        m_baidu->useInDeployment();
        qputenv("VELDRA_SOGOU_HOST", m_sogou->service.host().toUtf8());
        qputenv("VELDRA_TENCENT_HOST", m_tencent->service.host().toUtf8());
        qputenv("VELDRA_TENCENT_APP_ID", "2107000000");
        qputenv("VELDRA_TENCENT_APP_KEY", "fake-tencent-key");
        presets::setUp();
        // Set up again for every row: languageTypePersists() counts on no stored language at its
        // start, and other tests count token requests from zero.
        recognizer::setUp();
        // A picture left by the last row must not be there when a row without a capture starts.
        QGuiApplication::clipboard()->clear();
        removeTraps();
        m_boxes = std::make_unique<testSupport::MessageBoxWatcher>();
    }

    void cleanup() {
        http::setTimeLimits({});
        m_boxes.reset();
        removeTraps();
        m_baidu.reset();
        m_sogou.reset();
        m_tencent.reset();
    }

    // One row per exit of ocr(), and more rows where an exit has several causes.
    void exits_data() {
        QTest::addColumn<QString>("picture"); // "" leaves the clipboard as it is
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("language");
        QTest::addColumn<Trap>("trap");
        QTest::addColumn<QByteArray>("answer"); // for the engine asked; empty: lines
        QTest::addColumn<LineList>("expected");
        QTest::addColumn<QStringList>("expectedBoxes");
        QTest::addColumn<FileState>("file");

        const QString zh = QStringLiteral("中英");
        const LineList empty = emptyResult();
        const LineList small = tooSmallResult();
        const QByteArray lines_ = QByteArray();

        // Nothing was captured, so the run ends quietly before it touches the temporary file: the
        // marker is still there and no box appears.
        QTest::newRow("no picture on the clipboard")
            << "" << baidu << zh << Trap::None << lines_ << empty << QStringList()
            << FileState::Untouched;

        // A folder at the path makes saving impossible. The user gets one box and nothing is sent.
        // For this trap exits() checks the folder itself and not the last column.
        QTest::newRow("save fails (Baidu)")
            << "200x60" << baidu << zh << Trap::PathIsFolder << lines_ << empty
            << QStringList{saveRead} << FileState::Left;
        QTest::newRow("save fails (Sogou)")
            << "200x60" << sogou << zh << Trap::PathIsFolder << lines_ << empty
            << QStringList{saveRead} << FileState::Left;

        // A link left at the path is replaced; the file it names is never written.
        QTest::newRow("link at the path (Sogou)")
            << "200x60" << sogou << zh << Trap::PathIsLink << lines_
            << lines({QStringLiteral("搜狗一"), QStringLiteral("搜狗二")}) << QStringList()
            << FileState::Deleted;
        QTest::newRow("link at the path (Baidu)")
            << "200x60" << baidu << zh << Trap::PathIsLink << lines_
            << lines({QStringLiteral("百度一"), QStringLiteral("百度二")}) << QStringList()
            << FileState::Deleted;

        // A side of 15 is too small and 16x16 further down is accepted, so both sides must be
        // above 15. These rows cover both sides together, the width alone and the height alone,
        // with another engine each time.
        QTest::newRow("too small 15x15 (Baidu)") << "15x15" << baidu << zh << Trap::None << lines_
                                                 << small << QStringList() << FileState::Deleted;
        QTest::newRow("too small 15x200 (Sogou)") << "15x200" << sogou << zh << Trap::None << lines_
                                                  << small << QStringList() << FileState::Deleted;
        QTest::newRow("too small 200x15 (Tencent)")
            << "200x15" << tencent << zh << Trap::None << lines_ << small << QStringList()
            << FileState::Deleted;

        QTest::newRow("Baidu answers")
            << "200x60" << baidu << zh << Trap::None << lines_
            << lines({QStringLiteral("百度一"), QStringLiteral("百度二")}) << QStringList()
            << FileState::Deleted;
        QTest::newRow("Baidu answers 16x16")
            << "16x16" << baidu << QStringLiteral("英文") << Trap::None << lines_
            << lines({QStringLiteral("百度一"), QStringLiteral("百度二")}) << QStringList()
            << FileState::Deleted;
        QTest::newRow("Sogou answers")
            << "200x60" << sogou << zh << Trap::None << lines_
            << lines({QStringLiteral("搜狗一"), QStringLiteral("搜狗二")}) << QStringList()
            << FileState::Deleted;
        QTest::newRow("Tencent answers")
            << "200x60" << tencent << zh << Trap::None << lines_
            << lines({QStringLiteral("腾讯一"), QStringLiteral("腾讯二")}) << QStringList()
            << FileState::Deleted;
        // The Sogou reader reports a failed connection in its own box. The general network warning
        // must not follow it, so just one box is expected.
        QTest::newRow("Sogou fails with its own box")
            << "200x60" << sogou << zh << Trap::SogouDown << lines_ << empty
            << QStringList{sogouBox} << FileState::Deleted;
        // A clear "no success" from Sogou is an ordinary empty result without a box. The last row
        // has success 1 but no result list; that is an answer the program cannot read, and it
        // brings the network warning.
        QTest::newRow("Sogou says no result")
            << "200x60" << sogou << zh << Trap::None << QByteArray(R"({"success": 0})") << empty
            << QStringList() << FileState::Deleted;

        QTest::newRow("Baidu error answer")
            << "200x60" << baidu << zh << Trap::None
            << QByteArray(R"({"error_code":17,"error_msg":"Open api daily request limit reached"})")
            << empty << QStringList{network} << FileState::Deleted;
        QTest::newRow("Baidu answer without words_result")
            << "200x60" << baidu << zh << Trap::None << QByteArray(R"({"log_id":1})") << empty
            << QStringList{network} << FileState::Deleted;
        // The table has 英文 and not 英语, so the lookup fails. The screenshot was already saved by
        // then and still has to be removed.
        QTest::newRow("language not in the table")
            << "200x60" << baidu << QStringLiteral("英语") << Trap::None << lines_ << empty
            << QStringList{network} << FileState::Deleted;
        // Names are matched exactly: a different spelling is not taken for the Baidu engine but
        // ends in the network warning.
        QTest::newRow("engine name unknown")
            << "200x60" << QStringLiteral("百度ocr") << zh << Trap::None << lines_ << empty
            << QStringList{network} << FileState::Deleted;
        QTest::newRow("Tencent error answer")
            << "200x60" << tencent << zh << Trap::None
            << QByteArray(R"({"ret":16388,"msg":"app_key invalid","data":{}})") << empty
            << QStringList{network} << FileState::Deleted;
        QTest::newRow("Sogou answer of another shape")
            << "200x60" << sogou << zh << Trap::None << QByteArray(R"({"success":1})") << empty
            << QStringList{network} << FileState::Deleted;
    }
    void exits() {
        QFETCH(QString, picture);
        QFETCH(QString, engine);
        QFETCH(QString, language);
        QFETCH(Trap, trap);
        QFETCH(QByteArray, answer);
        QFETCH(LineList, expected);
        QFETCH(QStringList, expectedBoxes);
        QFETCH(FileState, file);

        const QString path = recognizer::screenshotPath();
        switch (trap) {
        case Trap::None:
            placeMarker();
            break;
        case Trap::PathIsFolder:
            QVERIFY(QDir().mkpath(path));
            break;
        case Trap::PathIsLink:
            // The link names a real file with known content, so a write or a permission change
            // that went through the link would show afterwards.
            QVERIFY(writeVictim());
            QVERIFY(QFile::link(victimPath(), path));
            break;
        case Trap::SogouDown:
            placeMarker();
            // The address stays configured but nobody listens there any more, so the connection
            // itself fails. The marker is placed as usual to see what becomes of the file.
            m_sogou->service.stop();
            break;
        }
        // All three fakes get the body, which spares the row from choosing one; only the engine
        // asked will use it. An empty body keeps the normal lines from init().
        if (!answer.isEmpty()) {
            m_baidu->answerBody(answer);
            m_sogou->answer(answer);
            m_tencent->answer(answer);
        }
        // The capture double counts its calls in the environment, and the count runs on from row
        // to row, so only the difference is compared. Each run must open the capture exactly once.
        const int callsBefore = qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS");

        const LineList result = recognise(picture, engine, language);

        QCOMPARE(qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS"), callsBefore + 1);
        QCOMPARE(result, expected);
        QCOMPARE(boxes(), expectedBoxes);
        for (const auto& box : m_boxes->boxes()) {
            if (box.title == QStringLiteral("警告") &&
                box.text.startsWith(QStringLiteral("获取结果失败")))
                continue; // the Sogou engine's own box
            // A box without an owner could end up behind the main window. The box of the Sogou
            // engine is left out above, as it is raised differently.
            QVERIFY(box.hasOwner);
            QCOMPARE(box.icon, QMessageBox::Warning);
        }
        switch (trap) {
        case Trap::PathIsFolder:
            QVERIFY(QFileInfo(path).isDir()); // left in place
            break;
        case Trap::PathIsLink: {
            // Deleted here means that the link itself is gone too, since fileState() also looks
            // for links.
            QCOMPARE(fileState(), file);
            QFile victim(victimPath());
            // The file behind the link must keep its content and still be readable by others:
            // neither the write nor a change of permissions may have gone through the link.
            QVERIFY(victim.open(QIODevice::ReadOnly));
            QCOMPARE(victim.readAll(), QByteArray("not ours"));
            QCOMPARE(victim.permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
            break;
        }
        default:
            QCOMPARE(fileState(), file);
        }
        // Pictures that are too small, failed saves and missing pictures must end before any
        // service is asked, whichever engine was chosen.
        if (result == tooSmallResult() || trap == Trap::PathIsFolder || picture.isEmpty())
            QCOMPARE(servicesAsked(), 0);
    }

    // A cancelled dialog leaves an older picture on the clipboard; the user
    // did not choose it, so it is not sent.
    void earlierClipboardPictureIsNotSent() {
        QImage older(120, 40, QImage::Format_RGB32);
        older.fill(Qt::gray);
        QGuiApplication::clipboard()->setImage(older);
        QCOMPARE(recognise(QString(), baidu), emptyResult());
        QCOMPARE(servicesAsked(), 0);
        QVERIFY(boxes().isEmpty());
    }

    // ocr() takes the window's capture: the picture passes through the
    // clipboard, and what the user had there comes back.
    void userClipboardComesBack() {
        QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
        QCOMPARE(recognise(QStringLiteral("200x60"), baidu).size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(),
                                  QStringLiteral("the user's own text"), 5000);
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());
    }

    void savedFileIsWhatEnginesGet() {
        // Each engine gets a picture of another size, so a file left from an earlier run or sent
        // to the wrong engine would show in the checks below.
        recognise(QStringLiteral("200x60"), baidu);
        recognise(QStringLiteral("210x70"), sogou);
        recognise(QStringLiteral("220x80"), tencent);
        // value(0) gives an empty record if nothing was sent, so the comparison fails on the size
        // instead of reading past the end of the list.
        QCOMPARE(pictureSize(QByteArray::fromBase64(
                     fieldValue(m_baidu->recognitions().value(0).fields, QStringLiteral("image"))
                         .toLatin1())),
                 QSize(200, 60));
        QCOMPARE(m_sogou->requests().size(), 1);
        QCOMPARE(m_sogou->requests()[0].fileName, QStringLiteral("screenshot.jpg"));
        QCOMPARE(pictureSize(m_sogou->requests()[0].picture), QSize(210, 70));
        QCOMPARE(m_tencent->requests().size(), 1);
        QCOMPARE(pictureSize(m_tencent->requests()[0].picture), QSize(220, 80));
        QVERIFY(boxes().isEmpty());
    }

    void languageTypePersists() {
        struct Step {
            QString picture;
            QString engine;
            QString language;
            QString sent;
        };
        // Small pictures given to Sogou go to Baidu with the language type of the last direct
        // Baidu run, whatever language is asked for. So the first step sends CHN_ENG, step 2
        // stores JAP, steps 3, 4 and 6 send JAP, and step 7 stores CHN_ENG again, which step 8
        // sends.
        const QList<Step> steps = {
            {"30x300", sogou, QStringLiteral("日语"), "CHN_ENG"}, // nothing stored yet
            {"200x60", baidu, QStringLiteral("日语"), "JAP"},
            {"40x40", sogou, QStringLiteral("中英"), "JAP"}, // the Sogou fallback ignores it
            {"300x50", sogou, QStringLiteral("韩语"), "JAP"},
            {"16x16", tencent, QStringLiteral("法语"), ""}, // neither reads nor stores it
            {"300x20", sogou, QStringLiteral("法语"), "JAP"},
            {"200x60", baidu, QStringLiteral("中文"), "CHN_ENG"},
            {"50x300", sogou, QStringLiteral("日语"), "CHN_ENG"},
        };
        int baiduCalls = 0;
        for (const Step& step : steps) {
            recognise(step.picture, step.engine, step.language);
            const auto sent = m_baidu->recognitions();
            // An empty `sent` marks a step that must not reach Baidu, so the number of its
            // requests has to stay the same.
            if (step.sent.isEmpty()) {
                QCOMPARE(sent.size(), baiduCalls);
                continue;
            }
            // Exactly one new request for each such step, so last() below is sure to be the one
            // this step caused.
            QCOMPARE(sent.size(), ++baiduCalls);
            const auto& fields = sent.last().fields;
            QCOMPARE(fields.size(), 3);
            QCOMPARE(fields[1],
                     qMakePair(QStringLiteral("detect_direction"), QStringLiteral("true")));
            QCOMPARE(fields[2].first, QStringLiteral("language_type"));
            QVERIFY2(fields[2].second == step.sent,
                     qPrintable(step.picture + ' ' + step.engine + ": " + fields[2].second));
        }
        // Each Sogou step has a side of 50 or less, so Sogou itself is never asked. The Baidu
        // requests, direct or not, share a single token.
        QCOMPARE(m_sogou->requests().size(), 0);
        QCOMPARE(m_baidu->tokenRequests().size(), 1);
        QVERIFY(boxes().isEmpty());
    }

    void everyLanguageReachesBaidu() {
        QStringList codes;
        // Runs through the program's own table, so a language added there is sent as well and then
        // shows up as a difference in the two lists below.
        for (const auto& row : recognizer::languageDic) {
            recognise(QStringLiteral("100x30"), baidu, row.first);
            const auto sent = m_baidu->recognitions();
            QVERIFY2(!sent.isEmpty(), qPrintable(row.first + QStringLiteral(": nothing sent")));
            codes << fieldValue(sent.last().fields, QStringLiteral("language_type"));
        }
        // The order of the entries is checked along with their names, so the table has to keep its
        // rows as written. 中英 and 中文 share the code CHN_ENG.
        QCOMPARE(recognizer::languageDic.keys(),
                 QStringList({"中英", "中文", "英文", "葡萄牙语", "法语", "德语", "意大利语",
                              "西班牙语", "俄语", "日语", "韩语"}));
        QCOMPARE(codes, QStringList({"CHN_ENG", "CHN_ENG", "ENG", "POR", "FRE", "GER", "ITA", "SPA",
                                     "RUS", "JAP", "KOR"}));
    }

    void sogouSizeRule_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("toBaidu");
        // One side of 50 is enough to send the picture to Baidu, and Sogou needs more than 50 on
        // both. 50x300 and 51x400 stand on either side of that limit.
        QTest::newRow("50x300") << "50x300" << true;
        QTest::newRow("300x50") << "300x50" << true;
        QTest::newRow("16x16") << "16x16" << true;
        QTest::newRow("51x51") << "51x51" << false;
        QTest::newRow("51x400") << "51x400" << false;
    }
    void sogouSizeRule() {
        QFETCH(QString, picture);
        QFETCH(bool, toBaidu);
        const LineList result = recognise(picture, sogou);
        // Exactly one of the two services is asked, so the picture is passed on instead of being
        // tried at Sogou first.
        QCOMPARE(m_baidu->recognitions().size(), toBaidu ? 1 : 0);
        QCOMPARE(m_sogou->requests().size(), toBaidu ? 0 : 1);
        QVERIFY2(!result.isEmpty(), "no lines recognised");
        QCOMPARE(result.first().words,
                 toBaidu ? QStringLiteral("百度一") : QStringLiteral("搜狗一"));
        // The name of the row is also the expected size: "300x50" must arrive as 300 wide and 50
        // high, neither scaled up nor padded for the other engine.
        const QStringList size = picture.split('x');
        const QByteArray sent =
            toBaidu ? QByteArray::fromBase64(
                          fieldValue(m_baidu->recognitions()[0].fields, QStringLiteral("image"))
                              .toLatin1())
                    : m_sogou->requests()[0].picture;
        QCOMPARE(pictureSize(sent), QSize(size[0].toInt(), size[1].toInt()));
    }

    // An answer that is valid but holds no lines is a success for each engine: an empty list, no
    // warning and no second service tried.
    void engineEmptyListStaysEmpty_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("Baidu") << baidu
                               << QByteArray(
                                      R"({"log_id":1,"words_result_num":0,"words_result":[]})");
        QTest::newRow("Sogou") << sogou << QByteArray(R"({"success":1,"result":[]})");
        QTest::newRow("Tencent") << tencent << tencentAnswer({});
    }
    void engineEmptyListStaysEmpty() {
        QFETCH(QString, engine);
        QFETCH(QByteArray, answer);
        m_baidu->answerBody(answer);
        m_sogou->answer(answer);
        m_tencent->answer(answer);
        const LineList result = recognise(QStringLiteral("200x60"), engine);
        QCOMPARE(result, LineList());
        QVERIFY(boxes().isEmpty());
        QCOMPARE(servicesAsked(), 1);
    }

    void tokenKeptAcrossRecognitions() {
        recognise(QStringLiteral("200x60"), baidu);
        // With a width of 40 this picture goes on to Baidu, so the shared token is tested across
        // both ways of reaching the service.
        recognise(QStringLiteral("40x200"), sogou);
        QCOMPARE(m_baidu->tokenRequests().size(), 1);
        m_baidu->expireTokens();
        QCOMPARE(recognise(QStringLiteral("200x60"), baidu).size(), 2);
        QCOMPARE(m_baidu->tokenRequests().size(), 2);
        // Two requests before the token expired, then the refused one and its retry make four. The
        // user notices nothing: the lines arrive and no box is shown.
        QCOMPARE(m_baidu->recognitions().size(), 4); // one refused, then retried
        QVERIFY(boxes().isEmpty());
    }

    void fileAlreadyGoneAtTheEnd() {
        // The picture was already sent when the file disappears, so the lines are still good. A
        // file that is missing at the end must not bring up the box for failed saving and reading.
        m_sogou->removeScreenshotFirst = true;
        QCOMPARE(recognise(QStringLiteral("200x60"), sogou),
                 lines({QStringLiteral("搜狗一"), QStringLiteral("搜狗二")}));
        QVERIFY(boxes().isEmpty());
        QVERIFY(!QFile::exists(recognizer::screenshotPath()));
    }

    void hungServiceEndsWithNetworkWarning() {
        m_baidu->hangRecognitions();
        // Short limits only here: on a busy machine an answer may take longer.
        http::setTimeLimits({1000, 2000});
        QCOMPARE(recognise(QStringLiteral("200x60"), baidu), emptyResult());
        QCOMPARE(boxes(), QStringList{network});
        // The temporary file is removed after a timeout too, not only after an answer.
        QVERIFY(!QFile::exists(recognizer::screenshotPath()));
    }

    // Offline readers get longer for pictures larger than a screen; services
    // keep their limit; one chosen limit wins.
    void timeLimits_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("seconds");
        QTest::newRow("a screen, offline") << QSize(1920, 1080) << "离线OCR" << 0 << 30;
        QTest::newRow("4K, offline") << QSize(3840, 2160) << "Tesseract" << 0 << 120;
        QTest::newRow("4K, online") << QSize(3840, 2160) << baidu << 0 << 30;
        QTest::newRow("chosen") << QSize(3840, 2160) << "离线OCR" << 7 << 7;
    }
    void timeLimits() {
        QFETCH(QSize, size);
        QFETCH(QString, engine);
        QFETCH(int, chosen);
        QFETCH(int, seconds);
        recognizer::setTimeLimit(std::chrono::seconds(chosen));
        QCOMPARE(recognizer::limitFor(size, testSupport::engineNamed(engine)).count(), seconds);
        recognizer::setTimeLimit(std::chrono::seconds(0));
    }
};

VELDRA_TEST_MAIN_WITH(OcrTest, [] {})
#include "tst_ocr.moc"
