// The translation overlay in a real Wayland session (headless sway, XWayland,
// the screenshot portal): over the region on a full-screen window with the
// desktop beneath it (Qt on wayland), or placed as an X window (Qt on xcb),
// read back from the compositor's own screenshot; Esc or a click outside
// closes it.
#include "tests/support/testMain.h"
#include "tests/wayland/waylandSession.h"

namespace {

const QString binaries = QStringLiteral(VELDRA_CAPTURE_RUN_DIR);
const QString sessionScript = QStringLiteral(VELDRA_WAYLAND_SESSION);
const QColor wallpaperColour(90, 110, 130);
const QColor groundColour(250, 250, 245); // the driver's picture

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
        QTest::addColumn<QString>("closing"); // the command that closes it ("%1": the bin folder)
        const QString clickOutside =
            QStringLiteral("%1/virtualPointer 1280 800 move 1000 600 down up");
        QTest::newRow("wayland") << "wayland" << 1 << "wtype -s 200 -k Escape";
        QTest::newRow("wayland, output scale 2") << "wayland" << 2 << "wtype -s 200 -k Escape";
        QTest::newRow("xcb on XWayland") << "xcb" << 1 << "xdotool key Escape";
        QTest::newRow("wayland, a click outside") << "wayland" << 1 << clickOutside;
        // A click on the desktop's own windows never reaches the X server:
        // the overlay learns of it by losing the focus a click in it gave.
        QTest::newRow("xcb on XWayland, a click in it, then outside")
            << "xcb" << 1
            << QStringLiteral("%1/virtualPointer 1280 800 move 300 165 down up sleep 500 "
                              "move 1000 600 down up");
    }
    void overlay() {
        QFETCH(QString, platform);
        QFETCH(int, scale);
        QFETCH(QString, closing);

        waylandSession::Folder folder;
        QVERIFY(folder.isValid());
        QVERIFY(folder.installInBin(binaries + QStringLiteral("/overlayDriver")));
        QVERIFY(folder.installInBin(binaries + QStringLiteral("/virtualPointer")));
        const QString driverPath = folder.bin() + QStringLiteral("/overlayDriver");
        QImage plain(1280, 800, QImage::Format_RGB32);
        plain.fill(wallpaperColour);
        const QString wallpaper = folder.save(plain, QStringLiteral("wallpaper.png"));
        QVERIFY(!wallpaper.isEmpty());

        waylandSession::Session session;
        const QString failure = session.start(
            sessionScript, folder, {QString::number(scale), wallpaper, QStringLiteral("corner")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        // Region in logical pixels; the screenshot has the output's pixels.
        const QRect region(100, 120, 400, 90);
        QProcess driver;
        session.start(driver, {QStringLiteral("QT_QPA_PLATFORM=") + platform, driverPath,
                               QString::number(region.x()), QString::number(region.y()),
                               QString::number(region.width()), QString::number(region.height()),
                               QStringLiteral("敏捷的棕色狐狸")});
        QVERIFY(driver.waitForStarted());
        auto driverSaid = [&](const char* word) {
            return QTest::qWaitFor(
                [&] {
                    driver.waitForReadyRead(100);
                    return driver.peek(4096).contains(word);
                },
                30000);
        };
        QVERIFY2(driverSaid("shown"),
                 (driver.readAllStandardOutput() + driver.readAllStandardError()).constData());

        const QImage shot = session.screenshot();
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

        QCOMPARE(
            session.run(closing.replace(QLatin1String("%1"), folder.bin()).split(QLatin1Char(' '))),
            0);
        QVERIFY(driverSaid("closed"));
        QVERIFY(driver.waitForFinished(10000));
        QCOMPARE(driver.exitCode(), 0);
    }
};

static void noSetUp() {}
VELDRA_TEST_MAIN_WITH(WaylandOverlayTest, noSetUp)
#include "tst_waylandOverlay.moc"
