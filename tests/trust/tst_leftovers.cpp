// What a run leaves behind: private folders of killed runs, the screenshot
// file's mode, a credentials file that is not a regular file.
#include "presets/presets.h"
#include "recognizer/screenshot.h"
#include "tests/support/testMain.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// Handed to VELDRA_TEST_MAIN_WITH as the set-up step. The one test here that needs the presets
// calls presets::setUp itself, once its odd credentials path is in place.
void noSetUp() {}

// The id of a process that has ended.
qint64 deadPid() {
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    // The id has to be read before the wait: QProcess reports 0 once its program has ended.
    const qint64 pid = gone.processId();
    gone.waitForFinished();
    return pid;
}

// The file inside makes the folder non-empty, so a plain rmdir could not remove it; only a
// recursive removal passes the "killed run" row.
QString makeFolder(const QString& base, const QString& name) {
    const QString path = base + QLatin1Char('/') + name;
    QDir().mkpath(path);
    QFile file(path + QStringLiteral("/screenshot.jpg"));
    file.open(QIODevice::WriteOnly);
    file.write("region");
    return path;
}

} // namespace

class LeftoversTest : public QObject {
    Q_OBJECT

private slots:
    void staleFoldersOfOursGo_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        const QString dead = QString::number(deadPid());
        QTest::newRow("killed run") << "veldra-" + dead + "-a1B2c3" << true;
        // Process 1 exists for as long as the system runs, so this folder always has a living
        // owner.
        QTest::newRow("running process") << "veldra-1-a1B2c3" << false;
        QTest::newRow("this process")
            << "veldra-" + QString::number(QCoreApplication::applicationPid()) + "-zzzzzz" << false;
        // The id is a dead one here too, so only the differing prefix can save this folder.
        QTest::newRow("another program's name") << "veldrax-" + dead + "-a1B2c3" << false;
        QTest::newRow("no process id") << "veldra-a1B2c3" << false;
    }
    void staleFoldersOfOursGo() {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QVERIFY2(!base.isEmpty(), "no runtime folder");
        const QString folder = makeFolder(base, name);
        recognizer::removeStaleFolders();
        QCOMPARE(!QFileInfo::exists(folder), removed);
        // Clears away the folders that were rightly kept; for the removed one it finds nothing to
        // do.
        QDir(folder).removeRecursively();
    }

    void screenshotOnlyForItsOwner() {
        // With no umask the mode comes from saveScreenshot alone. Under a umask of 077 a file
        // created with 0666 would also end up as 0600, and the test would prove nothing.
        const mode_t before = ::umask(0);
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        recognizer::saveScreenshot(picture);
        ::umask(before);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(recognizer::screenshotPath()).constData(), &info), 0);
        // The mask drops the file type bits, which st_mode carries next to the permissions.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        recognizer::removeScreenshot();
    }

    void credentialsThatAreNoFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    void credentialsThatAreNoFile() {
        QFETCH(QString, kind);
        const QString path = presets::credentialsFilePath();
        QDir().mkpath(QFileInfo(path).path());
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(path));
        presets::setUp(); // would block for ever on a FIFO's open
        // The notice is fetched first and judged last, so that a failed check, which leaves the
        // function at once, cannot leave the FIFO or folder behind for the next row.
        const QString notice = presets::deploymentNotice();
        // One of these two calls applies to each row: remove unlinks the FIFO but fails on a
        // folder, and rmdir takes the empty folder.
        QFile::remove(path);
        QDir().rmdir(path);
        QVERIFY2(notice.contains(QStringLiteral("不是普通文件")), qPrintable(notice));
        QVERIFY(notice.contains(path));
    }
};

VELDRA_TEST_MAIN_WITH(LeftoversTest, noSetUp)
#include "tst_leftovers.moc"
