// The translation overlay in a real Wayland session (headless sway, XWayland,
// the screenshot portal): over the region on a full-screen window with the
// desktop beneath it (Qt on wayland), or placed as an X window (Qt on xcb),
// read back from the compositor's own screenshot; Esc closes it.
#include "tests/support/testMain.h"

#include <QFile>
#include <QImage>
#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace {

const QString binaries = QStringLiteral(VELDRA_CAPTURE_RUN_DIR);
const QString sessionScript = QStringLiteral(VELDRA_WAYLAND_SESSION);
const QColor wallpaperColour(90, 110, 130);
const QColor groundColour(250, 250, 245); // the driver's picture

// The session runs in a process group of its own, which goes as a whole.
struct Session {
    QProcess process;
    ~Session() {
        const qint64 pid = process.processId();
        if (pid <= 0)
            return;
        ::kill(pid_t(pid), SIGTERM);
        if (!process.waitForFinished(8000)) {
            ::kill(-pid_t(pid), SIGKILL);
            process.waitForFinished(3000);
        }
    }
};

int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

} // namespace

class WaylandOverlayTest : public QObject {
    Q_OBJECT

private slots:
    void overlay_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("escape"); // the command that presses Esc
        QTest::newRow("wayland") << "wayland" << 1 << "wtype -s 200 -k Escape";
        QTest::newRow("wayland, output scale 2") << "wayland" << 2 << "wtype -s 200 -k Escape";
        QTest::newRow("xcb on XWayland") << "xcb" << 1 << "xdotool key Escape";
    }
    void overlay() {
        QFETCH(QString, platform);
        QFETCH(int, scale);
        QFETCH(QString, escape);

        // Everything the session's user reads lives here; the build folder
        // may be closed to that user.
        QTemporaryDir dir(QStringLiteral("/tmp/veldra-wayland-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString bin = dir.filePath(QStringLiteral("bin"));
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(out));
        const QString driverPath = bin + QStringLiteral("/overlayDriver");
        QVERIFY(QFile::copy(binaries + QStringLiteral("/overlayDriver"), driverPath));
        const QString wallpaper = dir.filePath(QStringLiteral("wallpaper.png"));
        QImage plain(1280, 800, QImage::Format_RGB32);
        plain.fill(wallpaperColour);
        QVERIFY(plain.save(wallpaper));
        for (const QString& path : {dir.path(), bin, driverPath, wallpaper})
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
        QFile::setPermissions(out, QFile::permissions(out) | QFileDevice::ReadOther |
                                       QFileDevice::WriteOther | QFileDevice::ExeOther);

        Session session;
        session.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        session.process.start(QStringLiteral("setsid"),
                              {QStringLiteral("bash"), sessionScript, dir.path(),
                               QString::number(scale), wallpaper, QStringLiteral("corner")});
        QElapsedTimer clock;
        clock.start();
        while (!session.process.canReadLine() && clock.elapsed() < 30000 &&
               session.process.state() != QProcess::NotRunning)
            session.process.waitForReadyRead(200);
        QCOMPARE(QString::fromLatin1(session.process.readLine()).trimmed(),
                 QStringLiteral("ready"));

        QFile envFile(dir.filePath(QStringLiteral("session.env")));
        QVERIFY(envFile.open(QIODevice::ReadOnly));
        QStringList env{QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("HOME=") + dir.path(),
                        QStringLiteral("LANG=C.UTF-8")};
        QString user;
        for (const QByteArray& line : envFile.readAll().split('\n')) {
            if (line.startsWith("USER="))
                user = QString::fromLocal8Bit(line.mid(5));
            else if (!line.isEmpty())
                env << QString::fromLocal8Bit(line);
        }
        for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(keep))
                env << QString::fromLatin1(keep) + QLatin1Char('=') + qEnvironmentVariable(keep);
        // Runs a command as the session's user, in the session.
        auto inSession = [&](const QStringList& command) {
            QStringList args;
            if (::getuid() == 0 && user != QLatin1String("root"))
                args << QStringLiteral("setpriv") << QStringLiteral("--reuid=") + user
                     << QStringLiteral("--regid=") + user << QStringLiteral("--init-groups");
            args << QStringLiteral("env") << QStringLiteral("-i") << env << command;
            return args;
        };

        // Region in logical pixels; the screenshot has the output's pixels.
        const QRect region(100, 120, 400, 90);
        QProcess driver;
        QStringList args = inSession(
            {QStringLiteral("QT_QPA_PLATFORM=") + platform, driverPath, QString::number(region.x()),
             QString::number(region.y()), QString::number(region.width()),
             QString::number(region.height()), QStringLiteral("敏捷的棕色狐狸")});
        driver.start(args.takeFirst(), args);
        QVERIFY(driver.waitForStarted());
        auto driverSaid = [&](const char* word) {
            return QTest::qWaitFor(
                [&] {
                    driver.waitForReadyRead(100);
                    return driver.peek(4096).contains(word);
                },
                30000);
        };
        QVERIFY2(driverSaid("shown"), driver.readAllStandardError().constData());

        const QString shotPath = out + QStringLiteral("/shot.png");
        args = inSession({QStringLiteral("grim"), shotPath});
        QCOMPARE(QProcess::execute(args.takeFirst(), args), 0);
        const QImage shot(shotPath);
        QCOMPARE(shot.size(), QSize(1280, 800));

        // The box: the region's ground with the translation's ink in it.
        const QRect box(region.topLeft() * scale, region.size() * scale);
        int ground = 0, ink = 0;
        for (int y = box.top() + 4; y < box.bottom() - 4; ++y)
            for (int x = box.left() + 4; x < box.right() - 4; ++x) {
                const int d = distance(shot.pixelColor(x, y), groundColour);
                ground += d <= 3;
                ink += d > 120;
            }
        QVERIFY2(ground > box.width() * box.height() / 2, qPrintable(QString::number(ground)));
        QVERIFY2(ink > 100, qPrintable(QString::number(ink)));
        // Around it the desktop stays in sight (a full-screen window shows
        // it dimmed), never black.
        const QColor around = shot.pixelColor(1000, 600);
        QVERIFY2(distance(around, wallpaperColour) <= 40, qPrintable(around.name()));

        args = inSession(escape.split(QLatin1Char(' ')));
        QCOMPARE(QProcess::execute(args.takeFirst(), args), 0);
        QVERIFY(driverSaid("closed"));
        QVERIFY(driver.waitForFinished(10000));
        QCOMPARE(driver.exitCode(), 0);
    }
};

static void noSetUp() {}
VELDRA_TEST_MAIN_WITH(WaylandOverlayTest, noSetUp)
#include "tst_waylandOverlay.moc"
