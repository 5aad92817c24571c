// The Sogou engine against a fake of its OCR service over plain HTTP: what the
// upload carries, every kind of answer, and the error box.
#include "engines/uploadReader.h"
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "tests/support/fakeService.h"
#include "tests/support/lineWords.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "ui/failureBoxes.h"

#include <QDirIterator>

#include <cstdio>
#include <mutex>
#include <unistd.h>

using testSupport::FakeService;
using testSupport::MessageBoxWatcher;

using testSupport::words;

namespace {

// Runs before any fake exists; each SogouFake calls presets::setUp again once it has exported its
// own address.
void setUpModules() {
    presets::setUp();
    http::setUp();
}

// One file part of a multipart request. The content is a std::string, which can hold zero bytes,
// so binary pictures compare in full.
struct Upload {
    std::string name, fileName, contentType, content;
};

// The service's three addresses: the OCR upload and the two-step variant.
class SogouFake {
public:
    // Routes are registered before the service starts, and the host is exported before
    // presets::setUp so that the engine calls this fake. Nothing is verified here: the handlers
    // record what arrives and the tests judge it.
    SogouFake() {
        // Serves both upload addresses; the recorded path tells which one was called. Each file
        // part gives its own entry, so a request with two parts would show up as two uploads.
        auto recordUpload = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> guard(m_lock);
            for (const auto& file : req.files)
                m_uploads.push_back({file.second.name, file.second.filename,
                                     file.second.content_type, file.second.content});
            m_paths.push_back(req.path);
            res.status = m_status;
            res.set_content(m_body, m_contentType);
        };
        m_service.server().Post("/v2/ocr/json", recordUpload);
        m_service.server().Post("/pic/upload_pic.jsp", recordUpload);
        m_service.server().Get("/pic/ocr/ocrOnline.jsp",
                               [this](const httplib::Request& req, httplib::Response& res) {
                                   std::lock_guard<std::mutex> guard(m_lock);
                                   // The target keeps the query as sent, escapes included, while
                                   // params are already decoded. A test needs both to see that the
                                   // escaping is there and that it decodes properly.
                                   m_queryTarget = req.target;
                                   // Only the latest query is kept, whereas uploads and paths pile
                                   // up over the life of the fake.
                                   m_queries.clear();
                                   for (const auto& param : req.params)
                                       m_queries.push_back(param);
                                   res.set_content(m_queryBody, "application/json");
                               });
        m_service.start();
        qputenv("VELDRA_SOGOU_HOST", m_service.host().toLatin1());
        presets::setUp();
    }
    // Stops the handlers before the members they use are destroyed. A test may have called stop()
    // already, so stopping twice has to work.
    ~SogouFake() { m_service.stop(); }
    // The handlers hold this object's address, so it must stay where it is.
    SogouFake(const SogouFake&) = delete;
    SogouFake& operator=(const SogouFake&) = delete;

    // Applies to both upload addresses; the answer to the query is set apart by replyToQuery().
    void reply(int status, const QByteArray& body, const char* contentType = "application/json") {
        std::lock_guard<std::mutex> guard(m_lock);
        m_status = status;
        m_body = body.toStdString();
        m_contentType = contentType;
    }
    void replyToQuery(const QByteArray& body) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queryBody = body.toStdString();
    }
    void stop() { m_service.stop(); }

    // This and the getters below hand out copies made under the lock, because the handlers write
    // from the server's side.
    std::vector<Upload> uploads() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_uploads;
    }
    std::vector<std::string> paths() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_paths;
    }
    std::string queryTarget() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_queryTarget;
    }
    std::vector<std::pair<std::string, std::string>> queries() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_queries;
    }

private:
    FakeService m_service;
    std::mutex m_lock;
    int m_status = 200;
    std::string m_body, m_contentType, m_queryTarget, m_queryBody;
    std::vector<Upload> m_uploads;
    std::vector<std::string> m_paths;
    std::vector<std::pair<std::string, std::string>> m_queries;
};

// Whether this process still holds a descriptor on `path`.
bool fileIsOpen(const QString& path) {
    // The links under /proc/self/fd show resolved absolute paths, so a relative path or one
    // through a symbolic link must be resolved before comparing.
    const QString target = QFileInfo(path).canonicalFilePath();
    // Sockets and pipes appear here as links to nothing on disk; the System flag lets the listing
    // include such entries. This works only where /proc exists, as on Linux.
    QDirIterator fds(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files);
    while (fds.hasNext())
        if (QFileInfo(fds.next()).symLinkTarget() == target)
            return true;
    return false;
}

// Everything written to the standard output while `call` runs.
QByteArray capturedStdout(const std::function<void()>& call) {
    QTemporaryFile file;
    file.open();
    // Sends out text already buffered, which would otherwise land in the capture.
    std::fflush(stdout);
    // Redirects the descriptor itself and not a stream object, so it catches output whichever way
    // the code prints. The duplicate keeps the real output for putting back.
    const int saved = dup(STDOUT_FILENO);
    dup2(file.handle(), STDOUT_FILENO);
    try {
        call();
    } catch (...) {
        // A throwing call must not leave the test program writing into the temporary file. The
        // flush comes before the switch back, or the rest of the text would go to the real output.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        throw;
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The duplicated descriptor shares its position with the file, which the writing has moved to
    // the end, so it is rewound before reading.
    file.seek(0);
    return file.readAll();
}

// One blank line, which is not the same as no lines: the engine gives this when it has no answer
// to use, and an empty list when the answer holds an empty result.
const QStringList emptyWords{QString()};

} // namespace

// The tests run inside a temporary directory and share one picture there. Each builds its own
// fake, and a watcher where message boxes matter.
class UploadReaderTest : public QObject {
    Q_OBJECT

    FailureBoxes m_boxes;

    QTemporaryDir m_dir;
    QString m_oldDir;
    // The length is given because the data holds a zero byte at which a plain C string would end:
    // 4 + 5 + 2 + 3 + 1 + 5 = 20 bytes. The line break and dashes resemble a multipart boundary,
    // so careless framing of the upload would cut the picture.
    const QByteArray m_picture = QByteArray("\xff\xd8\xff\xe0 jpeg\r\n--x\0bytes", 20);

    // A failed check returns from this helper only; the test is marked as failed but the caller
    // carries on after the call.
    void verifyFailureBox(const MessageBoxWatcher& watcher) {
        // Exactly one box: none would leave the user uninformed, and two would repeat the message.
        // It also guards first() below.
        QCOMPARE(watcher.boxes().size(), 1);
        const MessageBoxWatcher::Box& box = watcher.boxes().first();
        QCOMPARE(box.title, QStringLiteral("警告"));
        // The fixed text, and the cause under it.
        QVERIFY2(box.text.startsWith(QStringLiteral("获取结果失败\n原因：")), qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY(!box.hasOwner);
    }

private slots:
    // The engine gets the path relative to the working directory, as the
    // dispatcher passes it.
    void initTestCase() {
        // Kept so that cleanupTestCase() can leave the temporary directory before it is removed.
        m_oldDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QFile file(QStringLiteral("screenshot.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_picture);
    }
    void cleanupTestCase() { QDir::setCurrent(m_oldDir); }
    // Runs after each test, so the engine must close the picture on every path tried here,
    // including refused connections and exceptions.
    void cleanup() {
        QVERIFY2(!fileIsOpen(QStringLiteral("screenshot.jpg")), "the picture was left open");
    }

    void uploadCarriesOnePicturePart() {
        SogouFake fake;
        fake.reply(200, R"({"success":1,"result":[{"content":"行\n","frame":["0,0"]}]})");
        MessageBoxWatcher watcher;
        // The content ends in a line break, which must be gone from the line returned.
        QCOMPARE(words(uploadReader::ocrSougou(QStringLiteral("./screenshot.jpg"), m_boxes)),
                 QStringList{"行"});
        QVERIFY(watcher.boxes().isEmpty());
        const std::vector<Upload> uploads = fake.uploads();
        // Counts file parts and not only requests, so a second part in the same upload would fail
        // here.
        QCOMPARE(uploads.size(), size_t(1));
        QCOMPARE(uploads[0].name, std::string("pic"));
        QCOMPARE(uploads[0].fileName, std::string("screenshot.jpg"));
        QCOMPARE(uploads[0].contentType, std::string("image/jpg"));
        QCOMPARE(QByteArray::fromStdString(uploads[0].content), m_picture);
        QCOMPARE(fake.paths(), std::vector<std::string>{"/v2/ocr/json"});
    }

    // An answer ends in one of three ways: lines alone, a blank line together with the error box,
    // or an exception for the caller. No row sets both box and thrown, and lines is not compared
    // when an exception is expected.
    void replies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("box");
        QTest::addColumn<bool>("thrown");

        // Blanks are cut at both ends, ideographic and no-break spaces included, but kept inside,
        // as the double space shows. An element of blanks alone stays as an empty line, so four
        // elements give four lines.
        QTest::newRow("lines with blanks and ideographic spaces")
            << 200
            << QByteArray(R"({"success":1,"result":[{"content":"  第一行\n"},)"
                          "{\"content\":\"\u3000\u3000中 文\u3000\"},"
                          "{\"content\":\"\u00a0 inner  space \\t\\r\\n\"},"
                          "{\"content\":\" \u3000 \"}]}")
            << QStringList{"第一行", "中 文", "inner  space", ""} << false << false;
        // This and the next three rows spell the same refusal differently: false and any number
        // equal to zero count alike. It yields a blank line without a box.
        QTest::newRow("success 0")
            << 200 << QByteArray(R"({"success": 0})") << emptyWords << false << false;
        QTest::newRow("success false")
            << 200 << QByteArray(R"({"success":false})") << emptyWords << false << false;
        QTest::newRow("success 0.0")
            << 200 << QByteArray(R"({"success":0.0})") << emptyWords << false << false;
        QTest::newRow("success 0e3")
            << 200 << QByteArray(R"({"success":0e3})") << emptyWords << false << false;
        // A result that is present wins over success 0, so the outcome is no lines rather than one
        // blank line.
        QTest::newRow("success 0 with empty result")
            << 200 << QByteArray(R"({"success":0,"result":[]})") << QStringList() << false << false;
        QTest::newRow("empty result")
            << 200 << QByteArray(R"({"success":1,"result":[]})") << QStringList() << false << false;
        // A usable result is accepted even with status 500; the status matters only for the
        // wording of a failure.
        QTest::newRow("status not examined") << 500 << QByteArray(R"({"result":[{"content":"x"}]})")
                                             << QStringList{"x"} << false << false;
        // An answer that cannot be parsed as JSON leads to the box, whereas well-formed JSON of
        // the wrong shape, as in the later rows, goes to the caller as an exception.
        QTest::newRow("HTML error page")
            << 502 << QByteArray("<html><body>502 Bad Gateway</body></html>") << emptyWords << true
            << false;
        QTest::newRow("empty body") << 200 << QByteArray() << emptyWords << true << false;
        QTest::newRow("no result")
            << 200 << QByteArray(R"({"success":1})") << QStringList() << false << true;
        // A further member makes this more than the bare refusal above, so the missing result
        // counts as an error.
        QTest::newRow("success 0 with another member")
            << 200 << QByteArray(R"({"success":0,"msg":"busy"})") << QStringList() << false << true;
        // The text "0" is not the number zero, so this is not the accepted refusal.
        QTest::newRow("success \"0\" as text")
            << 200 << QByteArray(R"({"success":"0"})") << QStringList() << false << true;
        QTest::newRow("result not an array")
            << 200 << QByteArray(R"({"success":1,"result":{"content":"x"}})") << QStringList()
            << false << true;
        QTest::newRow("element without content")
            << 200 << QByteArray(R"({"success":1,"result":[{"frame":[]}]})") << QStringList()
            << false << true;
        QTest::newRow("content not text")
            << 200 << QByteArray(R"({"success":1,"result":[{"content":7}]})") << QStringList()
            << false << true;
        QTest::newRow("status 503 without result")
            << 503 << QByteArray(R"({"msg":"overloaded"})") << QStringList() << false << true;
        QTest::newRow("whole answer an array")
            << 200 << QByteArray("[]") << QStringList() << false << true;
    }
    void replies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, lines);
        QFETCH(bool, box);
        QFETCH(bool, thrown);
        SogouFake fake;
        // Only the HTML row has status 502, so the status is enough to choose the content type.
        fake.reply(status, body, status == 502 ? "text/html" : "application/json");
        MessageBoxWatcher watcher;
        try {
            const QStringList got =
                words(uploadReader::ocrSougou(QStringLiteral("./screenshot.jpg"), m_boxes));
            QVERIFY2(!thrown, "no failure reached the caller");
            QCOMPARE(got, lines);
        } catch (const std::exception& failure) {
            // An exception in a row that expects none fails with its own message, which shows the
            // cause.
            QVERIFY2(thrown, failure.what());
            // A refusing status is named beside the fixed text.
            if (status != 200)
                QVERIFY2(QString::fromUtf8(failure.what())
                             .contains(QStringLiteral("（搜狗OCR返回 HTTP %1").arg(status)),
                         failure.what());
        }
        // Checked after both outcomes, so an exception that also raised a box would be caught
        // here.
        if (box)
            verifyFailureBox(watcher);
        else
            QVERIFY(watcher.boxes().isEmpty());
    }

    void unreachableServiceShowsTheBox() {
        SogouFake fake;
        // Stopped only after the constructor has exported the address, so the engine calls a place
        // where nothing listens any more.
        fake.stop(); // connection refused
        MessageBoxWatcher watcher;
        QCOMPARE(words(uploadReader::ocrSougou(QStringLiteral("./screenshot.jpg"), m_boxes)),
                 emptyWords);
        verifyFailureBox(watcher);
        QVERIFY(QFile::exists(QStringLiteral("screenshot.jpg"))); // the caller deletes it
    }

    void missingFileShowsTheBox() {
        SogouFake fake;
        // Were the upload to go through, this answer would give an empty list and no box, so the
        // checks below cannot pass by accident.
        fake.reply(200, R"({"success":1,"result":[]})");
        MessageBoxWatcher watcher;
        QCOMPARE(words(uploadReader::ocrSougou(QStringLiteral("./missing.jpg"), m_boxes)),
                 emptyWords);
        verifyFailureBox(watcher);
        // The file must be found missing before any picture part goes out.
        QVERIFY(fake.uploads().empty());
    }

    // A reply must not be able to add to or change the query it is sent in.
    void getContentEncodesItsQuery() {
        SogouFake fake;
        fake.replyToQuery(R"({"result":[{"content":" 甲 \n"},{"content":"b"}]})");
        // Unescaped, "&query=evil" would arrive as a second parameter and '#' would cut off the
        // rest, while '+' would turn into a space.
        const QString keywords = QStringLiteral("a b&query=evil#frag+/?中");
        const QByteArray out = capturedStdout([&] { uploadReader::get_content(keywords); });
        const auto queries = fake.queries();
        // One parameter with the whole text shows that nothing in it was taken as a separator; the
        // raw target below shows that it was escaped on the way.
        QCOMPARE(queries.size(), size_t(1));
        QCOMPARE(queries[0].first, std::string("query"));
        QCOMPARE(QString::fromStdString(queries[0].second), keywords);
        QVERIFY(QByteArray::fromStdString(fake.queryTarget()).contains("%26query%3Devil%23"));
        // The output starts with the answer itself and ends with the trimmed lines, so " 甲 \n" is
        // printed as "甲" and one line break.
        QVERIFY2(out.endsWith("\n甲\nb\n"), out.constData());
        QVERIFY2(out.startsWith("{\"result\":"), out.constData());
    }

    void postImageUploadsThenQueries() {
        SogouFake fake;
        // The '&' makes sure that the upload's answer is passed on as a single value and does not
        // split the query.
        const QByteArray uploadAnswer("http://img.test/a.jpg&x=1");
        fake.reply(200, uploadAnswer, "text/html");
        fake.replyToQuery(R"({"result":[{"content":"第一行 "}]})");
        {
            // post_image() takes no path and reads this name from the working directory. The inner
            // block closes the file, so its content is on disk before the call.
            QFile file(QStringLiteral("1.jpg"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("one");
        }
        const QByteArray out = capturedStdout([] { uploadReader::post_image(); });
        // Removed before the checks, because a failed one returns at once and
        // twoStepFailuresGoToTheCaller relies on this file being absent.
        QFile::remove(QStringLiteral("1.jpg"));

        const std::vector<Upload> uploads = fake.uploads();
        QCOMPARE(uploads.size(), size_t(1));
        QCOMPARE(uploads[0].name, std::string("pic_path"));
        QCOMPARE(uploads[0].fileName, std::string("1.jpg"));
        QCOMPARE(uploads[0].contentType, std::string());
        QCOMPARE(uploads[0].content, std::string("one"));
        QCOMPARE(fake.paths(), std::vector<std::string>{"/pic/upload_pic.jsp"});
        QCOMPARE(fake.queries().size(), size_t(1));
        // The body of the first answer becomes the query of the second request, byte for byte.
        QCOMPARE(QByteArray::fromStdString(fake.queries()[0].second), uploadAnswer);
        QVERIFY2(out.startsWith("html is " + uploadAnswer + "\n"), out.constData());
        QVERIFY2(out.endsWith("\n第一行\n"), out.constData());
    }

    void twoStepFailuresGoToTheCaller() {
        SogouFake fake;
        fake.replyToQuery("<html>not json</html>");
        MessageBoxWatcher watcher;
        // capturedStdout passes the exception on after restoring the output, so the engine's own
        // failure is what gets tested.
        QVERIFY_EXCEPTION_THROWN(capturedStdout([] { uploadReader::get_content("x"); }),
                                 std::exception);
        QVERIFY_EXCEPTION_THROWN(capturedStdout([] { uploadReader::post_image(); }),
                                 std::exception); // no 1.jpg
        // Unlike ocrSougou, these two functions take no FailureBoxes and must leave it to the
        // caller to report the failure.
        QVERIFY(watcher.boxes().isEmpty());
    }
};

VELDRA_TEST_MAIN_WITH(UploadReaderTest, setUpModules)
#include "tst_uploadReader.moc"
