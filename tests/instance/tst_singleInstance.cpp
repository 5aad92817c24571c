// One Veldra per user: a later start hands its command to the running one
// through the real program; a crashed one's socket and lock do not stop a new
// start; a running one that does not answer makes a later start give up.
// The capture library here is the test double, which counts its captures.
#include "app/commandRelay.h"
#include "app/moduleSetUp.h"
#include "app/singleInstance.h"
#include "chord/setupUI.h"
#include "settings/ini.h"
#include "tests/support/testMain.h"
#include "tests/support/widgets.h"
#include "ui/mainPanel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plays both sides of a hand-over: a SingleInstance and App living in the test process, and
// separate veldra processes whose exit codes, error text and captures are checked. Early tests
// send their starts to the instance in this process, which can answer only while the event loop
// here turns, so they wait through finished() and the QTRY macros. Later ones give the program a
// runtime folder and capture log of their own, so they do not meet that instance. Captures made
// here are read from the environment, those of a separate program from lines in its log.
const int handOverLimitMs = SingleInstance::handOverLimitMs;

QString programPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/veldra");
}

// Sees only captures made in this process, since a child's environment does not come back to its
// parent. Gives 0 while the variable is unset, so tests compare with a count taken beforehand.
int captures() {
    return qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS");
}

// A start of the real program, with its own runtime folder when given one.
class Start {
public:
    // An empty runtime leaves the inherited XDG_RUNTIME_DIR, so this start finds the instance in
    // the test process; a path keeps it apart from that one. Returns without waiting for the
    // program.
    explicit Start(const QStringList& arguments, const QString& runtime = QString(),
                   const QString& log = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!runtime.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        if (!log.isEmpty())
            env.insert(QStringLiteral("VELDRA_FAKE_CAPTURE_LOG"), log);
        env.insert(QStringLiteral("VELDRA_GLOBAL_CHORD"), QStringLiteral("x11"));
        m_process.setProcessEnvironment(env);
        m_process.start(programPath(), arguments);
    }
    // A failed check returns from the test at once, so the program is ended here. Tests declare
    // the runtime folder before their Start, so the program is gone before its folder is removed.
    ~Start() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    // Waits with the event loop running: the first instance may be this process.
    bool finished(int limitMs = 2 * handOverLimitMs) {
        QDeadlineTimer deadline(limitMs);
        // Sleeps in 20 ms slices that process events. A blocking waitForFinished() would keep an
        // instance in this process from answering, and the start would give up.
        while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        return m_process.state() == QProcess::NotRunning;
    }
    int exitCode() const { return m_process.exitCode(); }
    // Reading empties the buffer, so a second call gives only what came since; callers keep the
    // result.
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    bool running() const { return m_process.state() == QProcess::Running; }
    void crash() {
        m_process.kill(); // SIGKILL: nothing is cleaned up
        // Waits until the process is really gone, so that its hold on the lock has ended before
        // another start tries it.
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

// A missing file counts as 0, so a test can poll before the first capture has created the log.
int lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count('\n');
}

// Trimmed because the file ends in a newline, and the lock content built from it adds its own.
QByteArray hostName() {
    QFile file(QStringLiteral("/proc/sys/kernel/hostname"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// A runtime folder of its own, private as the desktop makes it.
std::unique_ptr<QTemporaryDir> privateRuntime() {
    // The folder is deleted with the returned pointer, along with the socket, lock and log in it,
    // so a test holds it until its programs have ended.
    auto dir = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(dir->path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

void setUp() {
    setUpModules();
    ini::init();
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    // The first instance lives in this process, so its state can be watched.
    std::unique_ptr<SingleInstance> m_instance;
    // Declared after m_instance so that it is destroyed first; serveCommands() ties the two
    // together.
    std::unique_ptr<App> m_app;

private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(programPath()), qPrintable(programPath()));
        m_instance = std::make_unique<SingleInstance>();
        // The claim must come out as first, or the later starts would be talking to some other
        // Veldra and the state watched here would prove nothing.
        QCOMPARE(m_instance->claim(QStringLiteral("show")), SingleInstance::Claim::first);
        // Being first does not show that the socket is listening: an instance can also run alone,
        // so this is checked apart.
        QVERIFY(m_instance->listenError().isEmpty());
        m_app = std::make_unique<App>();
        serveCommands(*m_instance, *m_app);
        QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
    }
    void cleanupTestCase() {
        m_app.reset();
        m_instance.reset();
    }

    void socketIsPrivate() {
        const QFileInfo socket(SingleInstance::socketPath());
        QVERIFY(socket.exists());
        QVERIFY(socket.path() == qEnvironmentVariable("XDG_RUNTIME_DIR"));
        // Keeps only the read and write bits of group and others, and none may be set. On Linux,
        // connecting to a socket file needs write permission on it.
        QCOMPARE(socket.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                         QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void secondCaptureStartsOneCapture_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("截图识别") << "--capture";
        QTest::newRow("截图翻译") << "--capture-translate";
    }
    void secondCaptureStartsOneCapture() {
        QFETCH(QString, command);
        const int before = captures();
        Start second({command});
        QVERIFY(second.finished());
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(captures(), before + 1);
        QTRY_VERIFY(m_app->isVisible()); // back after the capture
        QTest::qWait(500);               // nothing to wait for: no second capture may start
        QCOMPARE(captures(), before + 1);
    }

    void plainSecondStartShowsWindow_data() {
        QTest::addColumn<bool>("minimize");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimized") << true;
    }
    void plainSecondStartShowsWindow() {
        QFETCH(bool, minimize);
        const int before = captures();
        if (minimize)
            m_app->showMinimized();
        else
            m_app->hide();
        // The window system may apply the change late. Without this wait the last check could pass
        // on a window that had not yet gone away.
        QTRY_VERIFY(minimize ? m_app->isMinimized() : !m_app->isVisible());
        Start second({});
        QVERIFY(second.finished());
        QCOMPARE(second.exitCode(), 0);
        // Qt counts a minimized window as visible, so both conditions are needed.
        QTRY_VERIFY(m_app->isVisible() && !m_app->isMinimized());
        QCOMPARE(captures(), before);
    }

    // As the key chord is: refused while the chord window or a modal box is open.
    void captureRefusedWhileWindowsOpen_data() {
        QTest::addColumn<bool>("chordWindow");
        QTest::newRow("key-chord window") << true;
        QTest::newRow("modal box") << false;
    }
    void captureRefusedWhileWindowsOpen() {
        QFETCH(bool, chordWindow);
        const int before = captures();
        int code = -1;
        QString errors;
        auto tryCapture = [&] {
            Start second({QStringLiteral("--capture")});
            if (second.finished()) {
                code = second.exitCode();
                errors = second.errors();
            }
        };
        if (chordWindow) {
            m_app->openChordWindow();
            tryCapture();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<setupUI*>(w))
                    w->close();
        } else {
            QTimer::singleShot(0, m_app.get(), [&] {
                QWidget* box = QApplication::activeModalWidget();
                tryCapture();
                if (box)
                    box->close();
            });
            m_app->showAbout();
        }
        QCOMPARE(code, 1);
        QVERIFY2(errors.contains(QStringLiteral("正忙")), qPrintable(errors));
        QTest::qWait(300); // nothing to wait for: the declined capture may not start later
        QCOMPARE(captures(), before);
    }

    void refusedWhileRecognising() {
        // While the recognition runs, as a hand-over arrives.
        QList<App::CommandOutcome> outcomes;
        QTimer again;
        connect(&again, &QTimer::timeout, m_app.get(), [&] {
            if (!testSupport::widget<QPushButton>(m_app.get(), "recognize")->isEnabled())
                outcomes << m_app->runCommand(QStringLiteral("capture"));
        });
        const int before = captures();
        again.start(10);
        m_app->startRecognition();
        QVERIFY(testSupport::windowIdle(m_app.get()));
        again.stop();
        QVERIFY(!outcomes.isEmpty());
        QVERIFY(!outcomes.contains(App::CommandOutcome::started));
        QCOMPARE(captures(), before + 1);
        QCOMPARE(m_app->runCommand(QStringLiteral("no such command")),
                 App::CommandOutcome::unknown);
    }

    // The real program on its own.

    void firstStartCapturesThenTakesHandOvers() {
        const auto runtime = privateRuntime();
        const QString log = runtime->filePath(QStringLiteral("captures.log"));
        Start first({QStringLiteral("--capture")}, runtime->path(), log);
        QTRY_COMPARE_WITH_TIMEOUT(lines(log), 1, 20000);
        QVERIFY(first.running());
        Start second({QStringLiteral("--capture")}, runtime->path(), log);
        QVERIFY(second.finished());
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lines(log), 2, 10000);
        QTest::qWait(500); // nothing to wait for: no third capture may start
        QCOMPARE(lines(log), 2);
        QVERIFY(first.running());
    }

    void crashedInstanceDoesNotBlock() {
        const auto runtime = privateRuntime();
        const QString log = runtime->filePath(QStringLiteral("captures.log"));
        const QString socket = runtime->filePath(QStringLiteral("veldra-instance"));
        {
            Start crashed({}, runtime->path(), log);
            // The socket file shows that the start has got as far as claiming its place, so the
            // kill leaves something behind.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 20000);
            crashed.crash();
        }
        QVERIFY(QFile::exists(socket)); // left behind, refusing connections
        QVERIFY(QFile::exists(socket + QStringLiteral(".lock")));
        Start next({QStringLiteral("--capture")}, runtime->path(), log);
        // The crashed start was given no capture command, so this first line is the new program's
        // own.
        QTRY_COMPARE_WITH_TIMEOUT(lines(log), 1, 20000);
        QVERIFY(next.running());
        // and it has taken over the socket
        Start later({QStringLiteral("--capture")}, runtime->path(), log);
        QVERIFY(later.finished());
        QCOMPARE(later.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(lines(log), 2, 10000);
    }

    // A lock file no running Veldra holds stops no one, whatever it says.
    void unheldLockDoesNotBlock_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x01\xffnot a lock\n");
        // A live process by the name, which is no Veldra and holds no lock.
        QTest::newRow("live process named veldra")
            << QByteArray("PID\nveldra\n") + hostName() + '\n';
    }
    void unheldLockDoesNotBlock() {
        QFETCH(QByteArray, content);
        const auto runtime = privateRuntime();
        const QString log = runtime->filePath(QStringLiteral("captures.log"));
        QProcess impostor;
        // The process id is known only once the process runs, so the row holds a placeholder. With
        // id 4321 on host box, the lock file reads 4321, veldra and box on three lines.
        if (content.startsWith("PID")) {
            const QString named = runtime->filePath(QStringLiteral("veldra"));
            // A copy of sleep under this name gives a live process called veldra; its 60 seconds
            // outlast the 20-second wait below.
            QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), named));
            impostor.start(named, {QStringLiteral("60")});
            QVERIFY(impostor.waitForStarted());
            content.replace("PID", QByteArray::number(impostor.processId()));
        }
        // Written as a plain file and closed, so it has content but nobody holds a lock on it.
        QFile lock(runtime->filePath(QStringLiteral("veldra-instance.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();
        Start first({QStringLiteral("--capture")}, runtime->path(), log);
        QTRY_COMPARE_WITH_TIMEOUT(lines(log), 1, 20000);
        QVERIFY(first.running());
        // In the rows without an impostor nothing was started, and both calls return at once.
        impostor.kill();
        impostor.waitForFinished(5000);
    }

    // Without the desktop's runtime folder the socket goes into a folder of
    // our own in the temporary folder; one someone else made first, or left
    // open to others, is not used: Veldra runs alone and says so.
    void ownRuntimeFolder_data() {
        QTest::addColumn<QString>("prepared");
        QTest::newRow("none yet") << QString();
        QTest::newRow("another user's") << QStringLiteral("foreign");
        QTest::newRow("open to everyone") << QStringLiteral("open");
    }
    void ownRuntimeFolder() {
        QFETCH(QString, prepared);
        const auto temp = privateRuntime();
        const QString log = temp->filePath(QStringLiteral("captures.log"));
        // The user id is part of the name: user 1000 gets veldra-runtime-1000.
        const QString own = temp->filePath(QStringLiteral("veldra-runtime-%1").arg(::getuid()));
        std::unique_ptr<QLocalServer> listener;
        QList<QLocalSocket*> taken;
        if (!prepared.isEmpty()) {
            QVERIFY(QDir().mkpath(own));
            // Set explicitly because the umask would take bits away from a folder made by
            // mkpath(). The foreign row gets this mode too.
            QVERIFY(::chmod(QFile::encodeName(own).constData(), 0777) == 0);
            // Someone else's listener where our socket would be.
            listener = std::make_unique<QLocalServer>();
            QVERIFY(listener->listen(own + QStringLiteral("/veldra-instance")));
            connect(listener.get(), &QLocalServer::newConnection, this,
                    [&] { taken << listener->nextPendingConnection(); });
            if (prepared == QLatin1String("foreign"))
                QVERIFY(::chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
        }
        // Start can only replace XDG_RUNTIME_DIR, and here it has to be absent. TMPDIR moves the
        // fallback folder into this test's own.
        auto start = [&](const QStringList& arguments) {
            QProcess* program = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.insert(QStringLiteral("TMPDIR"), temp->path());
            env.insert(QStringLiteral("VELDRA_FAKE_CAPTURE_LOG"), log);
            env.insert(QStringLiteral("VELDRA_GLOBAL_CHORD"), QStringLiteral("x11"));
            program->setProcessEnvironment(env);
            program->start(programPath(), arguments);
            return program;
        };
        QProcess* first = start({QStringLiteral("--capture")});
        // Holds for every row: a folder that is turned down costs the hand-over, not the capture.
        QTRY_COMPARE_WITH_TIMEOUT(lines(log), 1, 20000);
        QCOMPARE(first->state(), QProcess::Running);
        if (prepared.isEmpty()) {
            // lstat() does not follow a symbolic link, so a link in the folder's place would be
            // judged by its own mode and not pass for a 0700 folder.
            struct stat info {};
            QCOMPARE(::lstat(QFile::encodeName(own).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
            QProcess* second = start({QStringLiteral("--capture")});
            QVERIFY(second->waitForFinished(2 * handOverLimitMs));
            QCOMPARE(second->exitCode(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(lines(log), 2, 10000);
        } else {
            QByteArray errors;
            // Each read empties the buffer and the message may come in pieces, so the text is
            // gathered across the polls.
            QTRY_VERIFY_WITH_TIMEOUT(
                (errors += first->readAllStandardError())
                    .contains(QStringLiteral("没有私有的运行时文件夹").toUtf8()),
                10000);
            // The listener in the refused folder saw no connection, so no command was offered to
            // it.
            QVERIFY(taken.isEmpty());
        }
        first->kill();
        first->waitForFinished(5000);
    }

    // A running instance that takes the connection and never answers.
    void silentInstanceIsGivenUp() {
        const auto runtime = privateRuntime();
        const QString log = runtime->filePath(QStringLiteral("captures.log"));
        const QString socket = runtime->filePath(QStringLiteral("veldra-instance"));
        QLockFile lock(socket + QStringLiteral(".lock"));
        // Holding the lock makes this process look like a live instance; with the lock free, the
        // start would take over instead of waiting for an answer.
        QVERIFY(lock.tryLock(0));
        QLocalServer silent;
        QVERIFY(silent.listen(socket));
        QList<QLocalSocket*> held;
        connect(&silent, &QLocalServer::newConnection, this,
                [&] { held << silent.nextPendingConnection(); });

        Start second({QStringLiteral("--capture")}, runtime->path(), log);
        // The start uses up its whole hand-over limit before it gives up, so it gets longer here
        // than the usual two limits.
        QVERIFY(second.finished(3 * handOverLimitMs));
        QCOMPARE(second.exitCode(), 1);
        const QString errors = second.errors();
        QVERIFY2(errors.contains(QStringLiteral("没有应答")), qPrintable(errors));
        // Shows that the connection was made, so the start failed for want of an answer and not
        // for want of a listener.
        QVERIFY(!held.isEmpty());
        QCOMPARE(lines(log), 0); // it did not start a Veldra of its own
    }
};

VELDRA_TEST_MAIN_WITH(SingleInstanceTest, setUp)
#include "tst_singleInstance.moc"
