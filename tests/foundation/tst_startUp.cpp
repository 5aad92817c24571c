// Start-up: the order of runApp, the style, the command line and exit status.
#include "app/moduleSetUp.h"
#include "app/runApp.h"
#include "tests/support/testMain.h"
#include "ui/mainPanel.h"

#include <QProcess>
#include <QStyle>
#include <QTimer>

namespace {

struct Observed {
    QString style;
    bool windowShown = false;
    QString windowTitle;
};
Observed observed;
int exitCode = 0;

// Runs inside QApplication's constructor, so it sees the finished start-up
// from the first turn of the event loop.
void observeThenExit() {
    QTimer::singleShot(0, [] {
        observed.style = QApplication::style()->objectName();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* app = qobject_cast<App*>(w)) {
                observed.windowShown = app->isVisible();
                observed.windowTitle = app->windowTitle();
            }
        QApplication::exit(exitCode);
    });
}

int runWith(QStringList args) {
    args.prepend(QStringLiteral("veldra"));
    QList<QByteArray> storage;
    for (const QString& a : args)
        storage << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    observed = Observed();
    qAddPreRoutine(observeThenExit);
    return runApp(argc, argv.data());
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpModules(); }

    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("plain") << QStringList() << 0;
        QTest::newRow("another style asked for") << QStringList{"-style", "windows"} << 0;
        QTest::newRow("unknown argument") << QStringList{"--no-such-option", "file.png"} << 0;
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

    void failingSettingsCreateNoApplication() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
        QFile(blocker).open(QIODevice::WriteOnly);
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());
        bool threw = false;
        try {
            runWith({});
        } catch (const std::exception&) {
            threw = true;
        }
        qputenv("XDG_CONFIG_HOME", old);
        QVERIFY(threw);
        QVERIFY(!QCoreApplication::instance());
        QVERIFY(!observed.windowShown);
    }

    void programReportsFailedStartUp() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
        QFile(blocker).open(QIODevice::WriteOnly);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), blocker);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(VELDRA_BIN_DIR "/veldra"), QStringList());
        QVERIFY(program.waitForFinished(30000));
        QVERIFY(program.exitCode() != 0);
        const QStringList lines =
            QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("启动失败")), qPrintable(lines.first()));
    }
};

VELDRA_TEST_MAIN_NOAPP(StartUpTest)
#include "tst_startUp.moc"
