// The capture dialog in a Wayland session, against a stand-in screenshot
// portal on a private session bus: each way the portal can answer, what the
// user sees, and that without a picture nothing reaches the clipboard.
#include "tests/capture/pattern.h"
#include "tests/support/testMain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <memory>

namespace {

const QString driverPath = QStringLiteral(VELDRA_CAPTURE_DRIVER);
const QString fakePortal = QStringLiteral(VELDRA_FAKE_PORTAL);
const QString python = QStringLiteral("/usr/bin/python3");

// A child that is killed and reaped however the test leaves.
struct Child {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~Child() {
        // A child that was never started, such as the portal in mode "none", is also NotRunning
        // and needs no kill.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // kill() only sends the signal. Waiting lets the process end before its QProcess and
            // the folders it uses are destroyed.
            process->waitForFinished(5000);
        }
    }
    // The first line on standard output, within `ms`.
    QString firstLine(int ms) {
        QElapsedTimer clock;
        clock.start();
        // Waits in slices of 100 ms and ends on a complete line, on the time limit or when the
        // child exits. A program that cannot be started therefore fails at once instead of using
        // up the whole limit.
        while (!process->canReadLine() && clock.elapsed() < ms &&
               process->state() != QProcess::NotRunning)
            process->waitForReadyRead(100);
        // After a timeout or an early exit this is whatever was buffered, often nothing, so
        // callers treat an empty or unexpected line as failure.
        return QString::fromLocal8Bit(process->readLine()).trimmed();
    }
};

// A session bus of our own that activates nothing: with no stand-in running,
// nobody owns the portal's name.
bool startBus(Child& bus, const QString& folder, QString& address) {
    const QString config = folder + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=" +
               folder.toLocal8Bit() +
               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n");
    // Flushes the text to disk before the daemon reads it.
    file.close();
    // --nofork keeps the daemon as our direct child; a forked one would outlive the kill in
    // ~Child. Descriptor 1 is standard output, where firstLine() looks for the address.
    bus.process->start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
    address = bus.firstLine(10000);
    return !address.isEmpty();
}

// One JSON object per line. A log that was never created gives an empty list, the same as a portal
// that was never asked; a line that does not parse still counts, as an empty object.
QList<QJsonObject> logLines(const QString& path) {
    QList<QJsonObject> lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                lines << QJsonDocument::fromJson(line).object();
    return lines;
}

} // namespace

class PortalCaptureTest : public QObject {
    Q_OBJECT

private slots:
    // A check that fails here stops the whole test before any row runs.
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X display (Xvfb)");
        QVERIFY2(QFile::exists(python), "needs /usr/bin/python3 with python3-dbus");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(),
                 "needs dbus-daemon");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "needs xdotool");
        // The drag coordinates and the size of the desktop picture are fixed numbers that fit only
        // this screen.
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    }

    // Rows with an empty message have a valid region and rows with a message have none. answers()
    // picks the driver's arguments by region and its checks by message, so a new row must keep the
    // two in step. The outcome is not read for regrab rows.
    void answers_data() {
        QTest::addColumn<QString>("mode");    // the stand-in's answer; "none": no stand-in
        QTest::addColumn<int>("scale");       // the picture's pixels per screen pixel
        QTest::addColumn<bool>("inTemp");     // the picture is saved in the temporary folder
        QTest::addColumn<int>("outcome");     // ShowDlg's result
        QTest::addColumn<QString>("message"); // in the box the user sees; empty: no box
        QTest::addColumn<QRect>("region");    // in picture pixels, when one is taken
        // Taken again as 重新识别上次区域 does, without the dialog: the
        // answer comes from the event loop, and a refusal says why.
        QTest::addColumn<bool>("regrab");

        const QRect none;
        // A QRect made of two points includes both corners: 340 - 100 + 1 = 241 wide and 260 - 120
        // + 1 = 141 high.
        QTest::newRow("picture") << "picture" << 1 << true << 1 << QString()
                                 << QRect(QPoint(100, 120), QPoint(340, 260)) << false;
        // A compositor at scale 2 hands out twice the pixels; the drag
        // covers the same part of the screen.
        QTest::newRow("picture at scale 2") << "picture" << 2 << true << 1 << QString()
                                            << QRect(QPoint(200, 240), QPoint(680, 520)) << false;
        QTest::newRow("picture outside the temporary folder")
            << "picture" << 1 << false << 1 << QString()
            << QRect(QPoint(100, 120), QPoint(340, 260)) << false;
        QTest::newRow("cancelled")
            << "cancelled" << 1 << true << -1 << QStringLiteral("截图被取消") << none << false;
        QTest::newRow("failed") << "failed" << 1 << true << -1 << QStringLiteral("没能截取屏幕")
                                << none << false;
        // Only the words after the number of seconds are compared, so the row does not depend on
        // how the timeout is written out.
        QTest::newRow("no answer")
            << "silent" << 1 << true << -1 << QStringLiteral("秒内没有回答") << none << false;
        QTest::newRow("not a file")
            << "not-file" << 1 << true << -1 << QStringLiteral("不是本机上的文件") << none << false;
        // Opened as any file from outside: no wait on a FIFO, and a picture
        // far beyond the desktop's size is refused from its header.
        QTest::newRow("FIFO") << "fifo" << 1 << true << -1 << QStringLiteral("不是普通文件") << none
                              << false;
        QTest::newRow("20000 x 20000 picture")
            << "huge" << 1 << true << -1 << QStringLiteral("图片太大：20000 × 20000") << none
            << false;
        QTest::newRow("stale picture")
            << "stale" << 1 << true << -1 << QStringLiteral("旧图片") << none << false;
        QTest::newRow("no portal service")
            << "none" << 1 << true << -1 << QStringLiteral("没有提供截图服务") << none << false;
        QTest::newRow("portal without Screenshot")
            << "no-interface" << 1 << true << -1 << QStringLiteral("没有提供截图服务") << none
            << false;
        QTest::newRow("regrab, picture") << "picture" << 1 << true << 1 << QString()
                                         << QRect(QPoint(100, 120), QPoint(340, 260)) << true;
        QTest::newRow("regrab, cancelled")
            << "cancelled" << 1 << true << -1 << QStringLiteral("截图被取消") << none << true;
        QTest::newRow("regrab, no answer")
            << "silent" << 1 << true << -1 << QStringLiteral("秒内没有回答") << none << true;
    }

    void answers() {
        QFETCH(QString, mode);
        QFETCH(int, scale);
        QFETCH(bool, inTemp);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(QRect, region);
        QFETCH(bool, regrab);

        // Declared before the children and so destroyed after them: the bus configuration, the log
        // and the picture stay in place while the processes still run.
        QTemporaryDir work;
        QVERIFY(work.isValid());
        Child bus;
        QString address;
        QVERIFY2(startBus(bus, work.path(), address), "the private bus did not start");

        const QString log = work.filePath(QStringLiteral("calls.log"));
        // QTemporaryDir puts `work` below the temporary folder too, so Pictures is a subfolder of
        // it rather than a place elsewhere. A picture saved there must still be kept.
        const QString pictures =
            inTemp ? QDir::tempPath() : work.filePath(QStringLiteral("Pictures"));
        QVERIFY(QDir().mkpath(pictures));
        const QString picture = work.filePath(QStringLiteral("desktop.png"));
        QVERIFY(capturePattern::picture(QSize(1920, 1080) * scale).save(picture));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        Child portal;
        // In mode "none" the process stays unstarted and the portal's name has no owner.
        if (mode != QLatin1String("none")) {
            // The process takes a copy, so the variables added to `env` further down reach the
            // driver alone.
            portal.process->setProcessEnvironment(env);
            portal.process->start(python, {fakePortal, mode, log, picture, pictures});
            QCOMPARE(portal.firstLine(10000), QStringLiteral("ready"));
        }

        QTemporaryDir out;
        const QString clipboard = out.filePath(QStringLiteral("clipboard.png"));
        env.insert(QStringLiteral("VELDRA_SCREEN_SOURCE"), QStringLiteral("portal"));
        // Keeps the rows with a silent portal short; the driver has to give up by itself well
        // within the 60 seconds allowed below.
        env.insert(QStringLiteral("VELDRA_PORTAL_TIMEOUT_MS"), QStringLiteral("1500"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // An inherited scale factor would change Qt's coordinates, and the drag would no longer
        // cover the expected region.
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        Child driver;
        driver.process->setProcessEnvironment(env);
        QStringList args{QStringLiteral("--out"), clipboard};
        // Regrab gets the rectangle as x, y, width and height. The drag names the same corners in
        // screen pixels, so at scale 2 the corner 340,260 becomes 680,520 in the picture. Rows
        // that expect a refusal have no region and no drag.
        if (regrab)
            args << QStringLiteral("--regrab") << QStringLiteral("100,120,241,141");
        else if (region.isValid())
            args << QStringLiteral("--launcher") << QStringLiteral("direct")
                 << QStringLiteral("--main-window") << QStringLiteral("--input")
                 << QStringLiteral("mousemove 100 120 mousedown 1 mousemove 200 200 "
                                   "mousemove 340 260 mouseup 1");
        else
            args << QStringLiteral("--launcher") << QStringLiteral("direct")
                 << QStringLiteral("--main-window") << QStringLiteral("--preset");
        driver.process->start(driverPath, args);
        QVERIFY2(driver.process->waitForFinished(60000), "the driver hung");
        const QString said = QString::fromUtf8(driver.process->readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(driver.process->readAllStandardError());
        // A refusal by the portal is a normal result and also exits with 0; anything else is a
        // failure of the driver, whose error output is then shown.
        QVERIFY2(driver.process->exitCode() == 0, qPrintable(errors + said));

        // A missing or unreadable file gives a null image, which the refused regrab below relies
        // on.
        const QImage taken(clipboard);
        if (regrab && message.isEmpty()) {
            const QString mismatch = capturePattern::mismatch(taken, region);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        } else if (regrab) {
            QVERIFY2(said.startsWith(QStringLiteral("regrab: ")) && said.contains(message),
                     qPrintable(said));
            QVERIFY(taken.isNull());
        } else if (message.isEmpty()) {
            QVERIFY2(said.contains(QStringLiteral("ShowDlg %1").arg(outcome)), qPrintable(said));
            QVERIFY2(!said.contains(QLatin1String("box: ")), qPrintable(said));
            const QString mismatch = capturePattern::mismatch(taken, region);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            // A picture made for this request alone is not left behind.
            const QString saved = pictures + QStringLiteral("/screenshot.png");
            // With inTemp the file must be gone; otherwise it lies in the user's folder and must
            // still exist.
            QCOMPARE(QFile::exists(saved), !inTemp);
        } else {
            QVERIFY2(said.contains(QStringLiteral("ShowDlg %1").arg(outcome)), qPrintable(said));
            QVERIFY2(said.contains(QLatin1String("box: ")) && said.contains(message),
                     qPrintable(said));
            // One refusal is told once, not by several boxes in a row.
            QCOMPARE(said.count(QLatin1String("box: ")), 1);
            // Nothing new on the clipboard: the recognition gets no picture.
            QCOMPARE(taken.size(), QSize(40, 30));
        }

        const QList<QJsonObject> calls = logLines(log);
        if (mode == QLatin1String("none") || mode == QLatin1String("no-interface")) {
            QVERIFY(calls.isEmpty());
            return;
        }
        QVERIFY2(!calls.isEmpty(), "the portal was never asked");
        // The default of true makes a missing option fail as well: it has to be sent, and sent as
        // false.
        QCOMPARE(calls.first().value(QStringLiteral("interactive")).toBool(true), false);
        // The token lets the caller work out the request's object path in advance and listen there
        // before the answer can arrive. A missing value reads as an empty string and fails.
        QVERIFY(!calls.first().value(QStringLiteral("handle_token")).toString().isEmpty());
        // A request left unanswered is withdrawn, so no question lingers.
        if (mode == QLatin1String("silent")) {
            // Exactly two entries: the request, then its closing.
            QVERIFY2(calls.size() == 2 && calls.last().contains(QStringLiteral("closed")),
                     "the unanswered request was not closed");
        }
    }
};

// The code under test runs in the driver process, so this one has nothing to prepare.
static void noSetUp() {}
VELDRA_TEST_MAIN_WITH(PortalCaptureTest, noSetUp)
#include "tst_portalCapture.moc"
