// The real program's own options and its end by a signal: --help and
// --version answer without a window (no display even), and the session's
// signals end it as 退出 does.
#include "tests/support/testMain.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

namespace {

// Terminal columns, Chinese characters two: only what the help uses.
int columns(const QString& text) {
    int total = 0;
    for (const uint code : text.toUcs4())
        total += code >= 0x1100 ? 2 : 1;
    return total;
}

// The column where each option's description starts, or -1 when they differ;
// every line fits in 80 columns.
int descriptionColumn(const QString& help) {
    int column = 0;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        if (columns(line) > 80)
            return -1;
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(  --?\\S.*?\\s{2,})\\S")).match(line);
        if (!m.hasMatch())
            continue;
        const int here = columns(m.captured(1));
        if (column && here != column)
            return -1;
        column = here;
    }
    return column;
}

struct Folders {
    QTemporaryDir root;
    QString path(const char* sub) const { return root.filePath(QString::fromLatin1(sub)); }
    Folders() {
        for (const char* sub : {"config", "tmp", "runtime"})
            QDir(root.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("TMPDIR"), path("tmp"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        env.insert(QStringLiteral("VELDRA_GLOBAL_CHORD"), QStringLiteral("x11"));
        return env;
    }
    QStringList workingCopies() const {
        return QDir(path("tmp"))
            .entryList({QStringLiteral("veldra-settings-*")}, QDir::AllEntries | QDir::Hidden);
    }
};

void noSetUp() {}

} // namespace

class StartOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void infoWithoutWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")}
                                << QStringLiteral("--capture-translate");
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QStringLiteral("--recapture");
        QTest::newRow("help after a command")
            << QStringList{QStringLiteral("--capture"), QStringLiteral("--help")}
            << QStringLiteral("--clipboard");
        QTest::newRow("--version")
            << QStringList{QStringLiteral("--version")} << QStringLiteral("veldra V");
    }
    void infoWithoutWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        Folders folders;
        QProcessEnvironment env = folders.environment();
        env.remove(QStringLiteral("DISPLAY")); // a window could not even be tried
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(VELDRA_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(30000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(out.contains(expected), qPrintable(out));
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), QString());
        if (expected.startsWith(QLatin1String("--")))
            QVERIFY2(descriptionColumn(out) > 0, qPrintable(out));
        // Nothing was started: no settings read into a working copy.
        QCOMPARE(folders.workingCopies(), QStringList());
        QVERIFY(!QFile::exists(folders.path("config") + QStringLiteral("/veldra/data.bin")));
    }

    // --serve with a number that is no port is a wrong command line, said
    // before anything starts.
    void servePortChecked() {
        Folders folders;
        QProcess program;
        program.setProcessEnvironment(folders.environment());
        program.start(QStringLiteral(VELDRA_PROGRAM),
                      {QStringLiteral("--serve"), QStringLiteral("70000")});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(QString::fromUtf8(program.readAllStandardError()).contains(u"65535"));
    }

    void signalEndsAsQuitDoes_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalEndsAsQuitDoes() {
        QFETCH(int, number);
        Folders folders;
        QProcess program;
        program.setProcessEnvironment(folders.environment());
        program.start(QStringLiteral(VELDRA_PROGRAM), {QStringLiteral("--unknown-argument")});
        QVERIFY(program.waitForStarted(10000));
        // A later plain start is handed over once the first serves commands,
        // which it does from its event loop with the window built.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(folders.path("runtime") + QStringLiteral("/veldra-instance")), 30000);
        QProcess second;
        second.setProcessEnvironment(folders.environment());
        second.start(QStringLiteral(VELDRA_PROGRAM), QStringList());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);

        QCOMPARE(::kill(program.processId(), number), 0);
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(folders.workingCopies(), QStringList());
        // The window's place was saved, as 退出 saves it.
        QFile settings(folders.path("config") + QStringLiteral("/veldra/data.bin"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("geometry"));
    }
};

VELDRA_TEST_MAIN_WITH(StartOptionsTest, noSetUp)
#include "tst_startOptions.moc"
