// The capture dialog in a real Wayland session: headless sway with XWayland,
// PipeWire and the screenshot portal (wlr and gtk backends) on a private
// bus, a known picture as the wallpaper, and real input: xdotool for Qt on
// xcb (XWayland), the compositor's virtual pointer and wtype for Qt on
// wayland. The region on the clipboard must be exactly the dragged pixels.
#include "tests/capture/pattern.h"
#include "tests/support/testMain.h"
#include "tests/wayland/waylandSession.h"

#include <QStandardPaths>

#include <algorithm>

namespace {

const QString binaries = QStringLiteral(VELDRA_CAPTURE_RUN_DIR);
const QString sessionScript = QStringLiteral(VELDRA_WAYLAND_SESSION);
constexpr int outputWidth = 1280; // device pixels of each output
constexpr int outputHeight = 800;

QImage presetPicture() {
    QImage preset(40, 30, QImage::Format_RGB32);
    preset.fill(qRgb(200, 10, 20));
    return preset;
}

} // namespace

class WaylandCaptureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (const char* tool : {"sway", "Xwayland", "swaybg", "pipewire", "dbus-daemon", "xdotool",
                                 "wtype", "setpriv"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool),
                                                     {QStringLiteral("/usr/bin")})
                          .isEmpty(),
                     tool);
        for (const char* portal :
             {"xdg-desktop-portal", "xdg-desktop-portal-wlr", "xdg-desktop-portal-gtk"})
            QVERIFY2(QFile::exists(QStringLiteral("/usr/libexec/") + QString::fromLatin1(portal)),
                     portal);
    }

    // Pointer positions are the compositor's logical pixels; the region is
    // in the output's device pixels. Steps of the virtual pointer (wayland)
    // or xdotool words (xcb, where XWayland's pixels are logical ones).
    // With a second output (scale2), it lies right of the first, and the
    // pattern's device pixels go on across it: its pixel x is 1280 + x.
    void region_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QRect>("region");    // null: cancelled, clipboard untouched
        QTest::addColumn<bool>("fullScreen"); // the pattern in a full-screen window
        QTest::addColumn<int>("scale2");      // 0: one output
        QTest::addColumn<QSize>("size");      // of the picture; empty: the region's
        QTest::addColumn<QPoint>("at");       // where the region lies in the picture
        QTest::addColumn<int>("tolerance");   // per channel

        const QString vp = QStringLiteral("move 100 120 down move 200 200 move 340 260 ");
        QTest::newRow("xcb on XWayland")
            << "xcb" << 1
            << "mousemove 100 120 mousedown 1 mousemove 200 200 mousemove 340 260 mouseup 1" << 1
            << QRect(QPoint(100, 120), QPoint(340, 260)) << false << 0 << QSize() << QPoint() << 0;
        QTest::newRow("xcb on XWayland, output scale 2")
            << "xcb" << 2
            << "mousemove 100 120 mousedown 1 mousemove 200 200 mousemove 340 260 mouseup 1" << 1
            << QRect(QPoint(200, 240), QPoint(680, 520)) << false << 0 << QSize() << QPoint() << 0;
        QTest::newRow("wayland") << "wayland" << 1 << vp + "up" << 1
                                 << QRect(QPoint(100, 120), QPoint(340, 260)) << false << 0
                                 << QSize() << QPoint() << 0;
        QTest::newRow("wayland, drag to the last pixel")
            << "wayland" << 1 << "move 1000 600 down move 1100 700 move 1279.9 799.9 up" << 1
            << QRect(QPoint(1000, 600), QPoint(1279, 799)) << false << 0 << QSize() << QPoint()
            << 0;
        // Half logical pixels reach the odd device pixels.
        QTest::newRow("wayland, output scale 2")
            << "wayland" << 2 << "move 150.5 101.5 down move 200 150 move 277.5 205.5 up" << 1
            << QRect(QPoint(301, 203), QPoint(555, 411)) << false << 0 << QSize() << QPoint() << 0;
        QTest::newRow("wayland, keys move and resize, Enter accepts")
            << "wayland" << 1
            << vp + "sleep 200 exec 'wtype -s 200 -d 30 -k Right -k Right -k Down -M shift -k "
                    "Right -m shift' sleep 300 exec 'wtype -s 100 -k Return' sleep 300 up"
            << 1 << QRect(QPoint(102, 121), QPoint(343, 261)) << false << 0 << QSize() << QPoint()
            << 0;
        QTest::newRow("wayland, Esc cancels")
            << "wayland" << 1 << vp + "exec 'wtype -s 200 -k Escape' sleep 300 up" << 0 << QRect()
            << false << 0 << QSize() << QPoint() << 0;
        QTest::newRow("wayland, right click cancels")
            << "wayland" << 1 << "move 500 500 right" << 0 << QRect() << false << 0 << QSize()
            << QPoint() << 0;
        // The program's window covers the output full screen (its pattern
        // over a plain wallpaper): the overlay must still come on top.
        QTest::newRow("wayland, above a full-screen program")
            << "wayland" << 1 << vp + "up" << 1 << QRect(QPoint(100, 120), QPoint(340, 260)) << true
            << 0 << QSize() << QPoint() << 0;
        QTest::newRow("xcb on XWayland, above a full-screen program")
            << "xcb" << 1
            << "mousemove 100 120 mousedown 1 mousemove 200 200 mousemove 340 260 mouseup 1" << 1
            << QRect(QPoint(100, 120), QPoint(340, 260)) << true << 0 << QSize() << QPoint() << 0;

        // Two outputs: 1280 x 800 at scale 1, and 1280 x 800 at scale 2 to
        // its right (logical 640 x 400 at x 1280). The portal's picture is
        // composed at 2; each output's region comes back in its own pixels.
        // The scale-1 output's pixels are undone from the compositor's
        // smoothed enlargement: within a level or two.
        QTest::newRow("two outputs, wayland, on the scale-1 output")
            << "wayland" << 1 << "move 100 120 down move 200 200 move 420 333 up" << 1
            << QRect(QPoint(100, 120), QPoint(420, 333)) << false << 2 << QSize() << QPoint() << 2;
        QTest::newRow("two outputs, xcb, on the scale-1 output")
            << "xcb" << 1
            << "mousemove 100 120 mousedown 1 mousemove 200 200 mousemove 420 333 mouseup 1" << 1
            << QRect(QPoint(100, 120), QPoint(420, 333)) << false << 2 << QSize() << QPoint() << 2;
        // sway maps the second output's overlay a moment after the first
        // (a second configure): Qt shows no sign of it, so the hand waits.
        QTest::newRow("two outputs, wayland, on the scale-2 output")
            << "wayland" << 1
            << "sleep 700 move 1350.5 101.5 down move 1400 150 move 1477.5 205.5 up" << 1
            << QRect(QPoint(1280 + 141, 203), QPoint(1280 + 395, 411)) << false << 2 << QSize()
            << QPoint() << 0;
        QTest::newRow("two outputs, xcb, on the scale-2 output")
            << "xcb" << 1
            << "mousemove 1350 100 mousedown 1 mousemove 1400 150 mousemove 1477 205 mouseup 1" << 1
            << QRect(QPoint(1280 + 140, 200), QPoint(1280 + 394, 410)) << false << 2 << QSize()
            << QPoint() << 0;
        // Across: the scale-2 output's pixels (logical 1280..1340 are its
        // 0..121), the scale-1 part (1200..1279) as the compositor enlarged it.
        QTest::newRow("two outputs, wayland, across into the scale-2 output")
            << "wayland" << 1 << "move 1200 100 down move 1300 150 move 1340.5 180.5 up" << 1
            << QRect(QPoint(1280, 200), QPoint(1280 + 121, 361)) << false << 2 << QSize(282, 162)
            << QPoint(160, 0) << 0;
    }
    void region() {
        QFETCH(QString, platform);
        QFETCH(int, scale);
        QFETCH(QString, input);
        QFETCH(int, outcome);
        QFETCH(QRect, region);
        QFETCH(bool, fullScreen);
        QFETCH(int, scale2);
        QFETCH(QSize, size);
        QFETCH(QPoint, at);
        QFETCH(int, tolerance);

        waylandSession::Folder folder;
        QVERIFY(folder.isValid());
        for (const char* name : {"captureDriver", "libcapture.so", "virtualPointer"})
            QVERIFY2(folder.installInBin(binaries + QLatin1Char('/') + QString::fromLatin1(name)),
                     name);
        const QString bin = folder.bin();
        QImage plain(outputWidth, outputHeight, QImage::Format_RGB32);
        plain.fill(qRgb(90, 90, 90));
        const QImage pattern = capturePattern::picture(QSize(2 * outputWidth, outputHeight));
        const QString wallpaper =
            folder.save(fullScreen ? plain : pattern.copy(0, 0, outputWidth, outputHeight),
                        QStringLiteral("wallpaper.png"));
        const QString wallpaper2 =
            folder.save(pattern.copy(outputWidth, 0, outputWidth, outputHeight),
                        QStringLiteral("wallpaper2.png"));
        QVERIFY(!wallpaper.isEmpty() && !wallpaper2.isEmpty());

        waylandSession::Session session;
        QStringList sessionArgs{QString::number(scale), wallpaper,
                                fullScreen ? QStringLiteral("fullscreen")
                                           : QStringLiteral("corner")};
        if (scale2)
            sessionArgs << QString::number(scale2) << wallpaper2;
        const QString failure = session.start(sessionScript, folder, sessionArgs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const QString script = folder.filePath(QStringLiteral("input.sh"));
        QFile scriptFile(script);
        QVERIFY(scriptFile.open(QIODevice::WriteOnly));
        if (platform == QLatin1String("wayland"))
            scriptFile.write(
                QStringLiteral("exec %1/virtualPointer %2 %3 %4\n")
                    .arg(bin)
                    .arg(outputWidth / scale + (scale2 ? outputWidth / scale2 : 0))
                    .arg(std::max(outputHeight / scale, scale2 ? outputHeight / scale2 : 0))
                    .arg(input)
                    .toLocal8Bit());
        else
            scriptFile.write(QStringLiteral("exec xdotool %1\n").arg(input).toLocal8Bit());
        scriptFile.close();
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ReadOther);

        const QString clipboard = folder.out() + QStringLiteral("/clipboard.png");
        QStringList args{QStringLiteral("QT_QPA_PLATFORM=") + platform,
                         bin + QStringLiteral("/captureDriver"), QStringLiteral("--out"),
                         clipboard};
        args << QStringLiteral("--launcher") << QStringLiteral("direct")
             << QStringLiteral("--input-program") << QStringLiteral("/bin/sh")
             << QStringLiteral("--input") << script;
        // With two outputs sway hands the focus to the output pressed on,
        // which no program can undo: the main window's focus is not checked.
        if (!scale2)
            args << QStringLiteral("--main-window");
        if (!region.isValid())
            args << QStringLiteral("--preset");
        if (fullScreen)
            args << QStringLiteral("--pattern-window");
        QProcess driver;
        session.start(driver, args);
        const bool finished = driver.waitForFinished(90000);
        if (!finished) {
            driver.kill();
            driver.waitForFinished(3000);
        }
        const QString said = QString::fromLocal8Bit(driver.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(driver.readAllStandardError());
        QVERIFY2(finished && driver.exitCode() == 0, qPrintable(said + errors));
        QVERIFY2(said.contains(QStringLiteral("ShowDlg %1").arg(outcome)),
                 qPrintable(said + errors));
        QVERIFY2(!said.contains(QLatin1String("box: ")), qPrintable(said));

        const QImage taken(clipboard);
        if (!region.isValid()) {
            QCOMPARE(taken.convertToFormat(QImage::Format_RGB32), presetPicture());
            return;
        }
        if (size.isValid())
            QCOMPARE(taken.size(), size);
        const QString mismatch = capturePattern::mismatch(
            size.isValid() ? taken.copy(QRect(at, region.size())) : taken, region, tolerance);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

static void noSetUp() {}
VELDRA_TEST_MAIN_WITH(WaylandCaptureTest, noSetUp)
#include "tst_waylandCapture.moc"
