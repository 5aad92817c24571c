// The D-Bus service of the real program on a private session bus: the bus
// starts Veldra on demand from the .service file, the commands of veldra
// --capture and the like run under the same busy rules, recognitions and
// translations answer when they end and are announced by signal, and Quit
// ends the program, a busy one too. Translation goes to the fake services on
// 127.0.0.1; the capture library is the test double, which logs its calls.
#include "app/moduleSetUp.h"
#include "tests/fakes/fakeServices.h"
#include "tests/support/privateBus.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>

#include <httplib.h>

#include <memory>

#include <sys/stat.h>

using testSupport::FakeServices;

namespace {

// The tests send real method calls over a private session bus and judge Veldra by its replies, its
// signals and the lines in the capture log. setUp() prepares the .service file, the environment
// and the bus before the first test; ask() then carries most calls, and signals gather in two
// lists the tests clear before counting. One running Veldra is shared by many tests, so what a
// test leaves behind (a running program, the mode of the fake service) is the next one's starting
// point. A call to the service name starts a program if none runs, which is why running() asks the
// bus itself.
const QString service = QStringLiteral("io.github.veldra.Veldra");
const QString path = QStringLiteral("/io/github/veldra/Veldra");
const QString interface = service;

// Beside this test, which may ask before the application object exists.
QString programPath() {
    // The outer path() strips the file name: a test at /build/tst_x looks for /build/veldra.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path() +
           QStringLiteral("/veldra");
}

// setUp() hands this same path to the program through the environment, so writer and reader must
// go on sharing this function.
QString captureLog() {
    return QDir::temp().filePath(QStringLiteral("captures.log"));
}

// Counts finished lines only. A file that is not there yet counts as 0, which is the state before
// the first capture. The log is not emptied between tests, so they compare with a count taken just
// before the call.
int captures() {
    QFile file(captureLog());
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

// Only builds the message. Sending is left to the caller, because some tests send without waiting
// or over a second connection.
QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

// Calls with the event loop running: the fake services, the clipboard and
// the signals are this process's too.
QDBusMessage ask(const QString& method, const QVariantList& arguments = {}) {
    // The long timeout replaces Qt's much shorter default: a recognition or translation is
    // answered only when it has ended.
    QDBusPendingCall pending =
        QDBusConnection::sessionBus().asyncCall(call(method, arguments), 120000);
    QDBusPendingCallWatcher watcher(pending);
    // The lambda is needed because the QTRY macros leave with a bare return, which a function
    // returning a message may not do. After a timeout the test is marked as failed and ask() still
    // returns, with an invalid message, so the caller's type check fails as well.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(watcher.isFinished(), 120000); }();
    return pending.reply();
}

// Asks the bus driver who owns the name. A method call to the service would not do: the bus would
// start Veldra to answer it, and the result would be true each time.
bool running() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(service);
}

// Text that is not a JSON object gives an empty object, so a bad answer fails the caller's
// comparison and nothing worse.
QJsonObject object(const QString& json) {
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Joins the "text" of each entry in order: two lines "a" and "b" give "a\nb". Without "lines" the
// result is empty.
QString readLines(const QJsonObject& json) {
    QStringList texts;
    for (const QJsonValue& line : json.value(QStringLiteral("lines")).toArray())
        texts << line.toObject().value(QStringLiteral("text")).toString();
    return texts.join(u'\n');
}

QByteArray png(const QString& text) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix from which to take it.
    testSupport::textPicture({text}, testSupport::latinFont, 24).save(&buffer, "PNG");
    return bytes;
}

// Passed with each recognition so that the expected text does not hang on the engine or language
// in the settings. 英文 is English.
const QVariantMap tesseract{{QStringLiteral("engine"), QStringLiteral("Tesseract")},
                            {QStringLiteral("language"), QStringLiteral("英文")}};

// The bus starts the program from a .service file made from the installed
// one's template, naming the program of this folder.
void setUp() {
    setUpModules();
    const QString folder = QDir::temp().filePath(QStringLiteral("services"));
    QDir().mkpath(folder);
    QFile source(QStringLiteral(VELDRA_BUS_SERVICE_TEMPLATE));
    QFile made(folder + QStringLiteral("/io.github.veldra.Veldra.service"));
    // Without this file no test could start anything, and the test macros do not work outside a
    // test function, so the process ends here.
    if (!source.open(QIODevice::ReadOnly) || !made.open(QIODevice::WriteOnly))
        qFatal("cannot make the .service file");
    // The placeholder becomes the absolute path of the program built beside this test, so that an
    // installed Veldra is not the one started.
    made.write(source.readAll().replace("@veldraProgram@", QFile::encodeName(programPath())));
    // Closed before the bus starts, so that the bus finds the whole text on disk and not a part
    // still in the buffer.
    made.close();
    // The environment is set before the bus starts because programs the bus launches inherit the
    // bus's environment; a value set later would not reach them.
    qputenv("VELDRA_GLOBAL_CHORD", "x11");
    qputenv("VELDRA_FAKE_CAPTURE_LOG", QFile::encodeName(captureLog()));
    if (!testSupport::startPrivateBus(QFile::encodeName(folder)))
        qFatal("no private session bus");
}

} // namespace

// The tests run in the order of their declaration and build on one another. The first two need
// that no Veldra runs and end theirs with Quit; commandsCapture() starts the one that the
// following tests go on using, and busyRules() ends it. busyRules() also looks at the process in
// m_veldra, so that Veldra must come from start(), not from the bus.
class DbusServiceTest : public QObject {
    Q_OBJECT

    FakeServices m_fakes;
    // Holds only a Veldra launched by start(), and is null until then. One started by the bus is
    // the bus's child and is known here by its process id alone.
    std::unique_ptr<QProcess> m_veldra;
    // Filled by the signal slots while the event loop runs. Signals of earlier tests stay in the
    // lists, so a test clears its list before the call whose signal it counts.
    QStringList m_recognized;
    QStringList m_translated;

    // A Veldra of this test, with the fakes' addresses in its environment.
    void start(const QList<QPair<QString, QString>>& more = {}) {
        // The name leaves the bus before the process has ended. Replacing the QProcess at once
        // would kill a program that is still shutting down.
        if (m_veldra && m_veldra->state() != QProcess::NotRunning)
            m_veldra->waitForFinished(30000);
        m_veldra = std::make_unique<QProcess>();
        m_veldra->setProcessChannelMode(QProcess::ForwardedChannels);
        // Read at each start, not once: what m_fakes.use() put into this process's environment
        // after the bus came up is thus passed on.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Inserted last, so a value given by the test wins over an inherited one of the same name.
        for (const auto& [name, value] : more)
            environment.insert(name, value);
        m_veldra->setProcessEnvironment(environment);
        m_veldra->start(programPath(), QStringList());
        // A call sent before the name is taken would make the bus start a second program from the
        // .service file.
        QTRY_VERIFY_WITH_TIMEOUT(running(), 60000);
    }

public slots:
    // Public slots, since QtTest runs private slots as tests. The QString parameter must match the
    // SLOT() text in initTestCase().
    void recognized(const QString& json) { m_recognized << json; }
    void translated(const QString& json) { m_translated << json; }

private slots:
    void initTestCase() {
        QVERIFY(QFile::exists(programPath()));
        m_fakes.use();
        m_fakes.configure(FakeServices::Service::Libre, true);
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Subscribed by the well-known name while no Veldra runs yet, so the subscription serves
        // each program that takes the name later and need not be renewed after a Quit.
        QVERIFY(bus.connect(service, path, interface, QStringLiteral("Recognized"), this,
                            SLOT(recognized(QString))));
        QVERIFY(bus.connect(service, path, interface, QStringLiteral("Translated"), this,
                            SLOT(translated(QString))));
    }
    void cleanupTestCase() {
        // The check comes first because Quit is a call like others: with no Veldra running, the
        // bus would start one just to end it.
        if (running())
            ask(QStringLiteral("Quit"));
        // Gives the process time to end by itself; destroying a QProcess that still runs kills it.
        if (m_veldra && m_veldra->state() != QProcess::NotRunning)
            m_veldra->waitForFinished(30000);
    }

    // No Veldra runs: a call starts one, and Quit ends it.
    void startedOnDemand() {
        // With a Veldra already there, the reply to Show would say nothing about starting on
        // demand.
        QVERIFY(!running());
        const QDBusMessage shown = ask(QStringLiteral("Show"));
        QVERIFY2(shown.type() == QDBusMessage::ReplyMessage, qPrintable(shown.errorMessage()));
        QVERIFY(running());
        // Taken while the name has an owner; after Quit the bus can no longer tell which process
        // it was.
        const uint pid = QDBusConnection::sessionBus().interface()->servicePid(service);
        QVERIFY(pid > 0);
        QCOMPARE(ask(QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 30000);
        // Giving up the name is not yet the end of the program. This one is not a child of the
        // test, so its folder in /proc has to show that the process is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), 30000);
    }

    // A recognition the window makes is announced too: a program that
    // called Capture() learns what was read.
    void windowRecognitionAnnounced() {
        // The picture reaches the program through its environment, which is fixed at launch, so a
        // Veldra that already runs would not know of it.
        QVERIFY(!running());
        QTemporaryDir folder;
        const QString region = folder.filePath(QStringLiteral("region.png"));
        QVERIFY(testSupport::textPicture({QStringLiteral("Read from the region")},
                                         testSupport::latinFont, 24)
                    .save(region));
        start({{QStringLiteral("VELDRA_FAKE_PICTURE_FILE"), region}});
        m_recognized.clear();
        // The reply only shows that the command was accepted. The text read is waited for in the
        // signal.
        QCOMPARE(ask(QStringLiteral("Capture")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(m_recognized.size(), 1, 60000);
        const QJsonObject json = object(m_recognized.first());
        QCOMPARE(readLines(json), QStringLiteral("Read from the region"));
        // A region of the screen has no file, so the key is absent here, while recognizesFile()
        // expects it to hold the path.
        QVERIFY(!json.contains(QStringLiteral("file")));
        // This Veldra has the prepared picture in its environment and must not be left to the
        // tests that follow.
        QCOMPARE(ask(QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 30000);
    }

    // The row titles say capture and recognise, and capture and translate; the value is the D-Bus
    // method to call.
    void commandsCapture_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("截图识别") << "Capture";
        QTest::newRow("截图翻译") << "CaptureTranslate";
    }
    void commandsCapture() {
        QFETCH(QString, method);
        if (!running())
            start();
        // Taken before the call: if the log holds 3 lines now, it must reach 4, whatever earlier
        // rows added.
        const int before = captures();
        QCOMPARE(ask(method).type(), QDBusMessage::ReplyMessage);
        // Polled, because the reply may arrive before the capture has been logged.
        QTRY_COMPARE_WITH_TIMEOUT(captures(), before + 1, 30000);
    }

    // The JSON of veldra-ocr --json, also for a file that fails; wrong
    // options are an error reply. Each recognition is announced.
    void recognizesFile() {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("words.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(png(QStringLiteral("Pictures by their name")));
        // Veldra is another process and reads the file from disk, so all bytes must have left this
        // buffer first.
        out.close();
        m_recognized.clear();

        const QDBusMessage read = ask(QStringLiteral("RecognizeFile"), {file, tesseract});
        QCOMPARE(read.type(), QDBusMessage::ReplyMessage);
        // The answer is one string argument holding JSON, not a D-Bus structure.
        const QJsonObject json = object(read.arguments().value(0).toString());
        QCOMPARE(readLines(json), QStringLiteral("Pictures by their name"));
        QCOMPARE(json.value(QStringLiteral("file")).toString(), file);
        QCOMPARE(json.value(QStringLiteral("engine")).toString(), QStringLiteral("Tesseract"));
        QTRY_COMPARE_WITH_TIMEOUT(m_recognized.size(), 1, 30000);
        // Signal and reply must agree in each field, so a listener learns as much as the caller
        // did.
        QCOMPARE(object(m_recognized.first()), json);

        const QDBusMessage missing = ask(QStringLiteral("RecognizeFile"),
                                         {folder.filePath(QStringLiteral("none.png")), tesseract});
        // A file that cannot be read is an ordinary reply with "error" in its JSON. A D-Bus error
        // is kept for calls whose arguments are wrong, as the next two are.
        QCOMPARE(missing.type(), QDBusMessage::ReplyMessage);
        QVERIFY(object(missing.arguments().value(0).toString()).contains(QStringLiteral("error")));

        // A relative name would be looked up in the folder where Veldra happens to run, not in the
        // caller's, so it counts as a wrong argument even though a words.png exists.
        const QDBusMessage relative =
            ask(QStringLiteral("RecognizeFile"), {QStringLiteral("words.png"), tesseract});
        QCOMPARE(relative.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));

        const QVariantMap wrong{{QStringLiteral("engine"), QStringLiteral("no such engine")}};
        const QDBusMessage refused = ask(QStringLiteral("RecognizeFile"), {file, wrong});
        QCOMPARE(refused.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        // The message repeats the value that was not understood, so the caller can see which
        // option to mend.
        QVERIFY(refused.errorMessage().contains(QStringLiteral("no such engine")));
    }

    // Files no picture can come from: each answered at once with the JSON
    // of a failed recognition that names the cause in words, nothing opened
    // that could act or wait, nothing in the answer that steers a terminal.
    void hostileFiles_data() {
        QTest::addColumn<QString>("kind");
        // A part of the error text that must appear: 不是普通文件 is "not a regular file", 符号链接太多 "too
        // many symbolic links", 读取出错 "read error", 文件不存在 "the file does not exist".
        QTest::addColumn<QString>("cause");
        // Opening a FIFO for reading normally blocks until somebody writes, so it has to be
        // recognised before such an open.
        QTest::newRow("a FIFO nobody writes") << "fifo"
                                              << "不是普通文件";
        QTest::newRow("a device") << "device"
                                  << "不是普通文件";
        // Expects the same cause as the device itself: what counts is the link's target, not the
        // link.
        QTest::newRow("a link to a device") << "deviceLink"
                                            << "不是普通文件";
        QTest::newRow("links in a loop") << "loop"
                                         << "符号链接太多";
        // /proc/self/mem presents itself as a regular file, so the check of the kind lets it
        // through and the failure comes only from reading it.
        QTest::newRow("a link to Veldra's own memory") << "memory"
                                                       << "读取出错";
        QTest::newRow("a folder") << "folder"
                                  << "不是普通文件";
        // No such file is created. The row is about the name, which holds a terminal's title
        // sequence and a right-to-left override.
        QTest::newRow("controls and overrides in the name") << "steering"
                                                            << "文件不存在";
    }
    void hostileFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        if (!running())
            start();
        QTemporaryDir folder;
        QString file = folder.filePath(QStringLiteral("picture.png"));
        const QByteArray name = QFile::encodeName(file);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (kind == QLatin1String("device"))
            file = QStringLiteral("/dev/zero");
        else if (kind == QLatin1String("deviceLink"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
        else if (kind == QLatin1String("loop")) {
            // The two links point at each other: picture.png leads to picture.png.other, which
            // leads back. The first may be made before its target exists, since a symbolic link
            // only stores a path.
            QVERIFY(QFile::link(file + QStringLiteral(".other"), file));
            QVERIFY(QFile::link(file, file + QStringLiteral(".other")));
        } else if (kind == QLatin1String("memory"))
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), file));
        else if (kind == QLatin1String("folder"))
            file = folder.path();
        else if (kind == QLatin1String("steering"))
            file = folder.filePath(QStringLiteral("\x1b]0;TITLE\x07\u202egnp.png"));
        const QDBusMessage read = ask(QStringLiteral("RecognizeFile"), {file, tesseract});
        QCOMPARE(read.type(), QDBusMessage::ReplyMessage);
        const QString answer = read.arguments().value(0).toString();
        const QString error = object(answer).value(QStringLiteral("error")).toString();
        QVERIFY2(error.contains(cause), qPrintable(error));
        QVERIFY(!error.contains(QChar(0x1b)) && !error.contains(QChar(0x07)));
        // Checks the raw answer as a terminal would show it. Line breaks are below 0x20 too, so
        // the JSON must stay on one line; the other ranges are DEL with the C1 controls and the
        // direction overrides.
        for (const QChar c : answer)
            QVERIFY2(c.unicode() >= 0x20 && (c.unicode() < 0x7f || c.unicode() > 0x9f) &&
                         (c.unicode() < 0x202a || c.unicode() > 0x202e),
                     qPrintable(answer));
    }

    void recognizesImage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lines"); // empty: an error in the JSON
        QTest::newRow("a picture") << png(QStringLiteral("Bytes on the bus")) << "Bytes on the bus";
        QTest::newRow("not a picture") << QByteArray("plain words") << QString();
    }
    void recognizesImage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, lines);
        // The bytes travel in the message itself. The test does not call start(): it uses the
        // Veldra that runs, or the bus starts one.
        const QDBusMessage read = ask(QStringLiteral("RecognizeImage"), {bytes, tesseract});
        QCOMPARE(read.type(), QDBusMessage::ReplyMessage);
        const QJsonObject json = object(read.arguments().value(0).toString());
        // Bytes that are no picture still get an ordinary reply, as a missing file does; only the
        // JSON tells success from failure.
        if (lines.isEmpty())
            QVERIFY(!json.value(QStringLiteral("error")).toString().isEmpty());
        else
            QCOMPARE(readLines(json), lines);
    }

    void translates() {
        m_translated.clear();
        // The arguments are text, source language, target language and service. 英语 is English, 中文
        // Chinese.
        const QDBusMessage done = ask(QStringLiteral("Translate"),
                                      {QStringLiteral("good morning"), QStringLiteral("英语"),
                                       QStringLiteral("中文"), QStringLiteral("LibreTranslate")});
        QCOMPARE(done.type(), QDBusMessage::ReplyMessage);
        // The fake service answers in capitals, so this text can only have come back through it.
        // The second value tells which service translated.
        QCOMPARE(done.arguments(),
                 (QVariantList{QStringLiteral("GOOD MORNING"), QStringLiteral("LibreTranslate")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_translated.size(), 1, 30000);
        QCOMPARE(object(m_translated.first()).value(QStringLiteral("text")).toString(),
                 QStringLiteral("GOOD MORNING"));

        // 克林贡语 (Klingon) is no language Veldra knows, so the call is refused as a wrong argument,
        // unlike the failure of a service further down.
        const QDBusMessage refused =
            ask(QStringLiteral("Translate"), {QStringLiteral("hello"), QStringLiteral("克林贡语"),
                                              QStringLiteral("中文"), QString()});
        QCOMPARE(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));

        // 自动检测 as in the window; the service finds Latin text's language.
        const QDBusMessage detected =
            ask(QStringLiteral("Translate"),
                {QStringLiteral("good night"), QStringLiteral("auto"), QStringLiteral("中文"),
                 QStringLiteral("LibreTranslate")});
        QCOMPARE(detected.arguments(),
                 (QVariantList{QStringLiteral("GOOD NIGHT"), QStringLiteral("LibreTranslate")}));
        // The fake saw "auto" as the source, so finding the language was left to the service.
        QCOMPARE(m_fakes.requests(FakeServices::Service::Libre).last().source,
                 QStringLiteral("auto"));

        // A failure names the service and its cause, as the window does.
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::ServerError);
        const QDBusMessage failed = ask(QStringLiteral("Translate"),
                                        {QStringLiteral("hello"), QStringLiteral("自动检测"),
                                         QStringLiteral("中文"), QStringLiteral("LibreTranslate")});
        // Set back before the checks: a failing QCOMPARE leaves the function at once and would
        // leave the service broken for the tests after it.
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Translate);
        QCOMPARE(failed.errorName(), QStringLiteral("io.github.veldra.Veldra.Error.Failed"));
        // The text must begin with the service's name and "translation failed, cause:", and 500 is
        // the HTTP status the fake gave.
        QVERIFY2(
            failed.errorMessage().startsWith(QStringLiteral("LibreTranslate 翻译失败\n原因：")) &&
                failed.errorMessage().contains(QStringLiteral("500")),
            qPrintable(failed.errorMessage()));
    }

    // veldra --serve PORT, handed over by a later start, switches the HTTP
    // API on for this run without changing the settings.
    void serveFromCommandLine() {
        // The second start can hand its option over only if a first Veldra owns the name.
        if (!running())
            start();
        // Port 0 lets the system pick a free port. The probe is closed again so that Veldra can
        // listen there.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        QProcess second;
        second.start(programPath(), {QStringLiteral("--serve"), QString::number(port)});
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
        // The second program ends by itself with 0: it passed the option on and did not become a
        // second Veldra.
        QCOMPARE(second.exitCode(), 0);
        // Gives 0 while nothing answers. The token file is read anew at each try, since the API
        // may not have written it when the polling begins.
        const auto health = [port] {
            QFile file(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
                           .filePath(QStringLiteral("veldra-api-token")));
            const QByteArray token =
                file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
            httplib::Client client("127.0.0.1", port);
            const auto result =
                client.Get("/health", {{"Authorization", "Bearer " + token.toStdString()}});
            return result ? result->status : 0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(health(), 200, 30000);
        const QSettings stored(qEnvironmentVariable("XDG_CONFIG_HOME") +
                                   QStringLiteral("/veldra/data.bin"),
                               QSettings::IniFormat);
        // Passes for a missing key as well as for a stored false; only a stored true would show
        // that --serve had reached the settings.
        QCOMPARE(stored.value(QStringLiteral("api/enabled"), false).toBool(), false);
    }

    // A caller that leaves the bus while its translation runs takes it
    // along: the work is cancelled and Veldra is free again for a capture,
    // long before the service (or the translation's 60 s limit) would end it.
    void leavingCallerCancels() {
        if (!running())
            start();
        // The fake takes the request and does not answer, which keeps the translation running as
        // long as the test needs it.
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Hang);
        const int asked = m_fakes.requests(FakeServices::Service::Libre).size();
        {
            // A second connection of this same process, with a unique name of its own, so the bus
            // sees another caller. The inner scope matters: the connection closes only when no
            // QDBusConnection object refers to it any more, so this one must be gone before
            // disconnectFromBus().
            QDBusConnection leaver = QDBusConnection::connectToBus(
                qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("leaver"));
            QVERIFY(leaver.isConnected());
            leaver.asyncCall(call(QStringLiteral("Translate"),
                                  {QStringLiteral("hello"), QStringLiteral("英语"),
                                   QStringLiteral("中文"), QStringLiteral("LibreTranslate")}),
                             120000);
            // Leaving earlier could happen before the translation began, and nothing would be
            // there to cancel.
            QTRY_VERIFY_WITH_TIMEOUT(m_fakes.requests(FakeServices::Service::Libre).size() > asked,
                                     30000);
        }
        // Shows that Veldra is busy while the caller is still there; without it, the later success
        // would prove nothing.
        QCOMPARE(ask(QStringLiteral("Capture")).errorName(),
                 QStringLiteral("io.github.veldra.Veldra.Error.Busy"));
        QDBusConnection::disconnectFromBus(QStringLiteral("leaver"));
        const int before = captures();
        // Busy until the cancelled translation has ended.
        QElapsedTimer waited;
        waited.start();
        QDBusMessage capture = ask(QStringLiteral("Capture"));
        // Declined tries log no capture, so the count still rises by exactly one. The 20 seconds
        // stay well below the translation's own limit, which therefore cannot be what frees
        // Veldra.
        while (capture.type() != QDBusMessage::ReplyMessage && waited.elapsed() < 20000) {
            QTest::qWait(200);
            capture = ask(QStringLiteral("Capture"));
        }
        QVERIFY2(capture.type() == QDBusMessage::ReplyMessage, qPrintable(capture.errorName()));
        QTRY_COMPARE_WITH_TIMEOUT(captures(), before + 1, 30000);
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Translate);
    }

    // While a translation runs, a capture is declined as veldra --capture
    // is; a recognition waits its turn; Quit still ends the program.
    void busyRules() {
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Hang);
        const int asked = m_fakes.requests(FakeServices::Service::Libre).size();
        // Sent without ask(), which would wait for a reply that does not come while the fake
        // hangs.
        QDBusPendingCall translation = QDBusConnection::sessionBus().asyncCall(
            call(QStringLiteral("Translate"),
                 {QStringLiteral("hello"), QStringLiteral("英语"), QStringLiteral("中文"),
                  QStringLiteral("LibreTranslate")}),
            120000);
        QDBusPendingCallWatcher watcher(translation);
        QTRY_VERIFY_WITH_TIMEOUT(m_fakes.requests(FakeServices::Service::Libre).size() > asked,
                                 30000);

        const int before = captures();
        const QDBusMessage declined = ask(QStringLiteral("Capture"));
        QCOMPARE(declined.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(declined.errorName(), QStringLiteral("io.github.veldra.Veldra.Error.Busy"));
        QCOMPARE(captures(), before);

        // Sent before Quit on the same connection, and the bus keeps that order, so the
        // recognition is already waiting when Quit arrives.
        QDBusPendingCall waiting = QDBusConnection::sessionBus().asyncCall(
            call(QStringLiteral("RecognizeImage"),
                 {png(QStringLiteral("Waits its turn")), tesseract}),
            120000);
        QDBusPendingCallWatcher waitingWatcher(waiting);
        QCOMPARE(ask(QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 60000);
        // Both callers are answered (an error: the program ended), not left hanging.
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isFinished() && waitingWatcher.isFinished(), 60000);
        QVERIFY(translation.isError());
        QVERIFY(waiting.isError());
        QTRY_COMPARE_WITH_TIMEOUT(m_veldra->state(), QProcess::NotRunning, 30000);
        // Rules out a crash: Quit has to end the busy program in an orderly way, with exit code 0.
        QCOMPARE(m_veldra->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_veldra->exitCode(), 0);
        m_fakes.setMode(FakeServices::Service::Libre, FakeServices::Mode::Translate);
    }
};

// setUp() is handed to the test's main function, since the bus must stand before the first use of
// sessionBus() in a test.
VELDRA_TEST_MAIN_WITH(DbusServiceTest, setUp)
#include "tst_dbusService.moc"
