// Start-up: the order of runApp, the style, the command line and exit status.
#include "app/moduleSetUp.h"
#include "app/runApp.h"
#include "tests/support/testMain.h"
#include "ui/mainPanel.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <sys/stat.h>

namespace {

// What one run of the program looked like from inside. The values are copied out during the event
// loop, because the window no longer exists when runApp returns and the tests compare them.
struct Observed {
    QString style;
    bool windowShown = false;
    QString windowTitle;
    qreal ratio = 0;
    QRect window;       // logical pixels
    QRect screen;       // logical pixels
    int textLines = 0;  // lines of its font the upper text area shows
    int buttonsCut = 0; // buttons narrower than their text
};
// A routine for qAddPreRoutine takes no arguments, so its result and the exit code it should use
// pass through these two variables. Tests set exitCode before they call runWith().
Observed observed;
int exitCode = 0;

// Runs inside QApplication's constructor, so it sees the finished start-up
// from the first turn of the event loop.
void observeThenExit() {
    // A timer of zero fires once the event loop turns. Looking at once would be too early, since
    // the application's constructor has not returned and there is no window yet.
    QTimer::singleShot(0, [] {
        observed.style = QApplication::style()->objectName();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* app = qobject_cast<App*>(w)) {
                observed.windowShown = app->isVisible();
                observed.windowTitle = app->windowTitle();
                observed.ratio = app->devicePixelRatioF();
                observed.window = app->frameGeometry();
                observed.screen = app->screen()->geometry();
                auto* text = app->findChild<QPlainTextEdit*>(QStringLiteral("text"));
                // Whole lines only: the division drops the remainder, so a viewport of 100 pixels
                // with a line spacing of 18 counts as 5.
                observed.textLines = text->viewport()->height() / text->fontMetrics().lineSpacing();
                // A button counts as cut when it is narrower than its size hint. Hidden ones add
                // nothing, as they may not have been laid out.
                for (QPushButton* b : app->findChildren<QPushButton*>())
                    observed.buttonsCut += b->isVisible() && b->width() < b->sizeHint().width();
            }
        // Ends the loop with the wanted status, which runApp is expected to hand back to its
        // caller.
        QApplication::exit(exitCode);
    });
}

// Runs the whole start-up in this process, with the program name put before the given arguments,
// and returns its exit status. An exception from runApp passes through to the test.
int runWith(QStringList args) {
    args.prepend(QStringLiteral("veldra"));
    QList<QByteArray> storage;
    for (const QString& a : args)
        storage << a.toLocal8Bit();
    std::vector<char*> argv;
    // argv points into the arrays held by storage, so the pointers are taken only after the last
    // one is added, and storage must live until runApp returns. The closing null is not counted:
    // no arguments give argc 1 and two entries in argv.
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    // Cleared first, so that a run which fails before its event loop leaves windowShown false and
    // not the value of the run before.
    observed = Observed();
    qAddPreRoutine(observeThenExit);
    return runApp(argc, argv.data());
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so the modules are set up before any
    // call of runApp.
    void initTestCase() { setUpModules(); }

    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("plain") << QStringList() << 0;
        // The style asked for must not win: the test expects fusion for this row as well.
        QTest::newRow("another style asked for") << QStringList{"-style", "windows"} << 0;
        QTest::newRow("unknown argument") << QStringList{"--no-such-option", "file.png"} << 0;
        // The status given to the event loop must come out of runApp unchanged, not turned into 0
        // or 1.
        QTest::newRow("loop ended with 3") << QStringList() << 3;
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        exitCode = code;
        QCOMPARE(runWith(args), code);
        QCOMPARE(observed.style.toLower(), QStringLiteral("fusion"));
        QVERIFY(observed.windowShown);
        QCOMPARE(observed.windowTitle, QStringLiteral("Veldra V3.82 (Orlin)"));
        QVERIFY(!QCoreApplication::instance()); // released when runApp returns
    }

    // A desktop's scale (Xft.dpi): at 200 % the window is drawn twice as
    // large as a whole; at 150 % its text grows and the window with it. It
    // fits the screen, no button is cut and the text area keeps its lines.
    void desktopScale_data() {
        // dpi is measured against 96: 192 / 96 gives a pixel ratio of 2. 144 / 96 is 1.5, yet the
        // expected ratio stays 1.0, as there the larger fonts do the scaling.
        QTest::addColumn<int>("dpi");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("100 %") << 96 << 1.0;
        QTest::newRow("150 %: the fonts carry it") << 144 << 1.0;
        QTest::newRow("200 %") << 192 << 2.0;
    }
    void desktopScale() {
        QFETCH(int, dpi);
        QFETCH(qreal, ratio);
        // Writes the resource string on the X root window with xprop, replacing what was there. It
        // needs a running X server and the xprop program, and returns false when the command
        // fails.
        auto setDpi = [](const QString& value) {
            return QProcess::execute(QStringLiteral("xprop"),
                                     {QStringLiteral("-root"), QStringLiteral("-f"),
                                      QStringLiteral("RESOURCE_MANAGER"), QStringLiteral("8s"),
                                      QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"),
                                      QStringLiteral("Xft.dpi:\t") + value}) == 0;
        };
        QVERIFY(setDpi(QString::number(dpi)));
        exitCode = 0;
        const int status = runWith({});
        // Set back to 96 before the results are checked, because a failing check returns at once
        // and would leave the scale to later tests.
        QVERIFY(setDpi(QStringLiteral("96")));
        QCOMPARE(status, 0);
        QCOMPARE(observed.ratio, ratio);
        QVERIFY2(
            observed.screen.contains(observed.window),
            qPrintable(
                QStringLiteral("%1 %2").arg(observed.window.width()).arg(observed.screen.width())));
        QCOMPARE(observed.buttonsCut, 0);
        QVERIFY2(observed.textLines >= 5, qPrintable(QString::number(observed.textLines)));
    }

    // The error is caught and kept as a flag, so that both variables are restored before the first
    // check can leave the function.
    void failingSettingsCreateNoApplication() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
        QFile(blocker).open(QIODevice::WriteOnly);
        // Neither the settings folder nor the temporary folder can be made:
        // with either one, the program starts.
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());
        qputenv("TMPDIR", blocker.toLocal8Bit());
        bool threw = false;
        try {
            runWith({});
        } catch (const std::exception&) {
            threw = true;
        }
        qputenv("XDG_CONFIG_HOME", old);
        qputenv("TMPDIR", oldTemporary);
        QVERIFY(threw);
        QVERIFY(!QCoreApplication::instance());
        // runWith() cleared the record, so false here means that the event loop never showed a
        // window.
        QVERIFY(!observed.windowShown);
    }

    // The same failure seen from outside, in a process of its own: a status other than 0 and
    // exactly one line on standard error, saying that the start failed. The changed variables go
    // to the child alone.
    void programReportsFailedStartUp() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
        QFile(blocker).open(QIODevice::WriteOnly);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), blocker);
        env.insert(QStringLiteral("TMPDIR"), blocker);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        // An empty working folder, so that no data/data.bin below the current folder is picked up
        // in place of the blocked one.
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(VELDRA_BIN_DIR "/veldra"), QStringList());
        QVERIFY(program.waitForFinished(30000));
        QVERIFY(program.exitCode() != 0);
        const QStringList lines =
            QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("启动失败")), qPrintable(lines.first()));
    }

    // The real program with a settings file that cannot serve: it starts
    // with the defaults and says once where the file went.
    void programStartsPastUnusableSettings_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("unclosed section") << false;
    }
    void programStartsPastUnusableSettings() {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("config/veldra"));
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        // The runtime folder must belong to its owner alone under the XDG rules; Qt complains on
        // standard error about other permissions.
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner |
                                                                           QFileDevice::WriteOwner |
                                                                           QFileDevice::ExeOwner);
        const QString settings = dir.filePath(QStringLiteral("config/veldra/data.bin"));
        if (fifo) {
            QCOMPARE(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
        } else {
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General\nchord=Ctrl+F1\n");
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(VELDRA_BIN_DIR "/veldra"), QStringList());
        QVERIFY(program.waitForStarted());
        // It serves commands once its window is up: a second start is handed over.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(dir.filePath(QStringLiteral("runtime/veldra-instance"))), 20000);
        // The instance entry has appeared and the program still runs, so the bad file neither
        // stopped nor blocked it. It would not end by itself, hence terminate().
        QCOMPARE(program.state(), QProcess::Running);
        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        // Read after the program has ended, so the count covers its whole output: the new name
        // appears once, and the failure message does not appear.
        QCOMPARE(errors.count(QStringLiteral("data.bin.damaged-")), 1);
        QVERIFY2(errors.contains(QStringLiteral("默认设置")), qPrintable(errors));
        QVERIFY(!errors.contains(QStringLiteral("启动失败")));
        // The notice matches the disk: one entry was set aside. QDir::System is needed for the
        // FIFO row.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("config/veldra")))
                     .entryList({QStringLiteral("data.bin.damaged-*")}, QDir::Files | QDir::System)
                     .size(),
                 1);
    }
};

// runApp makes the application object itself and the tests check that none is left, so the test
// main must not hold one.
VELDRA_TEST_MAIN_NOAPP(StartUpTest)
#include "tst_startUp.moc"
