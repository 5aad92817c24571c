// The capture dialog for real: on an X display with a known pattern on the
// root window, input played through XTest must put exactly the chosen device
// pixels on the clipboard, and cancelling must leave the clipboard alone.
#include "platform/libraryLoader.h"
#include "tests/capture/pattern.h"
#include "tests/support/testMain.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <initializer_list>

namespace {

// Runs the capture dialog in a separate driver process and judges it by the exit status and the
// picture left on the clipboard. A slot puts together driver options and an xdotool script,
// runDriver starts the driver in a controlled environment, and the outcome comes back as a
// DriverResult. Slots check that the driver finished with status 0 before they look at the
// picture. Captures are compared with capturePattern by position, cancelled or impossible ones
// with presetPicture or with no picture at all. Coordinates are absolute device pixels, which is
// why initTestCase insists on one screen size.
const QString driverPath = QStringLiteral(VELDRA_CAPTURE_DRIVER);

struct DriverResult {
    bool finished = false;
    int exitCode = -1;
    QImage picture; // null when the clipboard held none
    QString errors;
    QString output;
};

DriverResult runDriver(const QString& program, const QStringList& args,
                       const QStringList& environment = {}) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("clipboard.png"));
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The X root holds the pattern, whatever session the tests run in.
    env.insert(QStringLiteral("VELDRA_SCREEN_SOURCE"), QStringLiteral("x11"));
    for (const QString& assignment : environment)
        env.insert(assignment.section(QLatin1Char('='), 0, 0),
                   assignment.section(QLatin1Char('='), 1));
    driver.setProcessEnvironment(env);
    driver.start(program, QStringList{QStringLiteral("--out"), out} + args);
    DriverResult result;
    result.finished = driver.waitForFinished(150000);
    result.exitCode = driver.exitCode();
    result.errors = QString::fromLocal8Bit(driver.readAllStandardError());
    result.output = QString::fromUtf8(driver.readAllStandardOutput());
    if (QFile::exists(out))
        result.picture = QImage(out);
    return result;
}

// The lines `nm` prints for `library` with `options`.
QStringList symbolLines(std::initializer_list<const char*> options, const QString& library) {
    const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
    if (nm.isEmpty())
        return {QStringLiteral("nm is not installed (binutils)")};
    QStringList arguments;
    for (const char* option : options)
        arguments << QLatin1String(option);
    QProcess symbols;
    symbols.start(nm, arguments << library);
    if (!symbols.waitForFinished(30000) || symbols.exitCode() != 0)
        return {QStringLiteral("nm failed: ") +
                QString::fromLocal8Bit(symbols.readAllStandardError())};
    return QString::fromLatin1(symbols.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Writable data that the compiler, the linker, wayland-scanner's tables
// (const in all but name) and the sanitizers put in every library.
bool keptByToolchain(const QString& name) {
    for (const char* exact :
         {"completed.0", "__dso_handle", "__TMC_END__", "xdg_output_unstable_v1_types"})
        if (name == QLatin1String(exact))
            return true;
    for (const char* prefix :
         {"DW.ref.", "__asan", "___asan", "__odr_asan", "asan.", "__ubsan", "__sancov", ".L"})
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

// Must keep the size and colour of the picture that the driver's --preset puts on the clipboard;
// change both together.
QImage presetPicture() {
    QImage preset(40, 30, QImage::Format_RGB32);
    preset.fill(qRgb(200, 10, 20));
    return preset;
}

// Builds a chain of xdotool commands: keys("Right", 3) gives "key Right key Right key Right".
// There is no space at either end, so callers add their own separators.
QString keys(const QString& key, int times) {
    QStringList all;
    for (int i = 0; i < times; ++i)
        all << QStringLiteral("key ") + key;
    return all.join(QLatin1Char(' '));
}

} // namespace

class CaptureDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this first and runs no other slot if it fails, so a wrong display gives one
    // clear message instead of many failed regions.
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X display (Xvfb)");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "needs xdotool");
        QVERIFY(QFile::exists(driverPath));
        // The regions below reach the edges of a 1920 x 1080 screen.
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    }

    // Regions are inclusive of the pixel pressed on and the pixel released
    // on; keys step by one device pixel at any scale.
    void regionOnClipboard_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QRect>("region");

        // Moves to the first point, presses, and moves on to the second. Each arg() fills the
        // lowest marker left, so the order is x, y, x, y. The closing space lets a row append
        // further moves and the release.
        const QString down = QStringLiteral("mousemove %1 %2 mousedown 1 mousemove %3 %4 ");
        // QRect built from two points includes both, so this region is 340 - 100 + 1 = 241 wide
        // and 260 - 120 + 1 = 141 high.
        QTest::newRow("drag down and right") << QStringList() << QStringList()
                                             << down.arg(100).arg(120).arg(200).arg(200) +
                                                    QStringLiteral("mousemove 340 260 mouseup 1")
                                             << QRect(QPoint(100, 120), QPoint(340, 260));
        // The pixel pressed on becomes the bottom right corner here, so the corners have to be put
        // in order.
        QTest::newRow("drag up and left") << QStringList() << QStringList()
                                          << down.arg(900).arg(700).arg(800).arg(650) +
                                                 QStringLiteral("mousemove 611 433 mouseup 1")
                                          << QRect(QPoint(611, 433), QPoint(900, 700));
        QTest::newRow("drag to the desktop's last pixel")
            << QStringList() << QStringList()
            << down.arg(1800).arg(1000).arg(1919).arg(1079) + QStringLiteral("mouseup 1")
            << QRect(QPoint(1800, 1000), QPoint(1919, 1079));
        // The drag gives 100,100 to 300,200. Two Right and one Down move it to 102,101 to 302,201;
        // two shift+Right and one shift+Up then shift only the far corner, to 304,200.
        QTest::newRow("arrows move, shift+arrows resize")
            << QStringList() << QStringList{QStringLiteral("--main-window")}
            << down.arg(100).arg(100).arg(300).arg(200) +
                   QStringLiteral("sleep 0.2 key Right key Right key Down key shift+Right "
                                  "key shift+Right key shift+Up sleep 0.2 mouseup 1")
            << QRect(QPoint(102, 101), QPoint(304, 200));
        // From 1900,1060 to 1910,1070, nine of the 15 steps right reach column 1919, and the
        // region stops there with its width intact, its left edge at 1909. Likewise shift+Down
        // takes the bottom from 1070 to 1079 and no further, while the top stays at 1060.
        QTest::newRow("keys stop at the desktop's edge")
            << QStringList() << QStringList()
            << down.arg(1900).arg(1060).arg(1910).arg(1070) + QStringLiteral("sleep 0.2 ") +
                   keys(QStringLiteral("Right"), 15) + QLatin1Char(' ') +
                   keys(QStringLiteral("shift+Down"), 15) + QStringLiteral(" sleep 0.2 mouseup 1")
            << QRect(QPoint(1909, 1060), QPoint(1919, 1079));
        // Return comes while the button is still down, so the region is the one of the last move,
        // and the later release must change nothing.
        QTest::newRow("enter accepts during the drag")
            << QStringList() << QStringList{QStringLiteral("--main-window")}
            << down.arg(400).arg(300).arg(520).arg(390) +
                   QStringLiteral("sleep 0.2 key Return sleep 0.2 mouseup 1")
            << QRect(QPoint(400, 300), QPoint(520, 390));
        QTest::newRow("cut launcher")
            << QStringList() << QStringList{QStringLiteral("--launcher"), QStringLiteral("cut")}
            << down.arg(10).arg(20).arg(60).arg(70) + QStringLiteral("mouseup 1")
            << QRect(QPoint(10, 20), QPoint(60, 70));
        // xdotool speaks device pixels; odd positions fall between logical ones.
        QTest::newRow("scale factor 2")
            << QStringList{QStringLiteral("QT_SCALE_FACTOR=2")} << QStringList()
            << down.arg(301).arg(203).arg(400).arg(300) +
                   QStringLiteral("mousemove 555 411 mouseup 1")
            << QRect(QPoint(301, 203), QPoint(555, 411));
        // Left and Up move 1001,501 to 1200,700 onto 1000,500 to 1199,699, and shift+Right brings
        // the right edge back to 1200. Steps of one logical pixel would count double and put the
        // left edge at 999.
        QTest::newRow("scale factor 2, keys step one device pixel")
            << QStringList{QStringLiteral("QT_SCALE_FACTOR=2")} << QStringList()
            << down.arg(1001).arg(501).arg(1200).arg(700) +
                   QStringLiteral("sleep 0.2 key Left key Up key shift+Right sleep 0.2 mouseup 1")
            << QRect(QPoint(1000, 500), QPoint(1200, 699));
        // Device column 1000 lies at logical 666.67, so rounding to whole logical pixels on the
        // way would shift or resize the expected 602 x 401 region.
        QTest::newRow("screen scale 1.5")
            << QStringList{QStringLiteral("QT_SCREEN_SCALE_FACTORS=1.5")} << QStringList()
            << down.arg(1000).arg(601).arg(1500).arg(800) +
                   QStringLiteral("mousemove 1601 1001 mouseup 1")
            << QRect(QPoint(1000, 601), QPoint(1601, 1001));
    }
    void regionOnClipboard() {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, options);
        QFETCH(QString, input);
        QFETCH(QRect, region);
        const DriverResult result = runDriver(
            driverPath,
            options + QStringList{QStringLiteral("--pattern"), QStringLiteral("--input"), input},
            environment);
        QVERIFY2(result.finished && result.exitCode == 0, qPrintable(result.errors));
        QVERIFY2(!result.picture.isNull(), "no picture on the clipboard");
        // Called without a tolerance, so each channel must match exactly. The text names the first
        // wrong pixel, or both sizes if they differ.
        const QString mismatch = capturePattern::mismatch(result.picture, region);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void cancelLeavesClipboard_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("preset");
        QTest::newRow("Esc") << QStringLiteral("key Escape") << true;
        QTest::newRow("right click") << QStringLiteral("mousemove 500 500 click 3") << true;
        // The button is released only after Esc, so this also shows that a late release does not
        // turn the cancelled drag into a capture.
        QTest::newRow("Esc during a drag")
            << QStringLiteral("mousemove 100 100 mousedown 1 mousemove 300 300 sleep 0.2 "
                              "key Escape mouseup 1")
            << true;
        // The click must neither take a picture nor alter the clipboard; Esc follows to end a
        // dialog that is still open.
        QTest::newRow("click without a drag, then Esc")
            << QStringLiteral("mousemove 50 50 click 1 sleep 0.3 key Escape") << true;
        // Without a preset the result must be null, which catches a cancel that puts some picture
        // on an empty clipboard.
        QTest::newRow("Esc, clipboard empty before") << QStringLiteral("key Escape") << false;
    }
    void cancelLeavesClipboard() {
        QFETCH(QString, input);
        QFETCH(bool, preset);
        // With a focused window, as in the program: keys reach the dialog.
        QStringList args{QStringLiteral("--pattern"), QStringLiteral("--main-window"),
                         QStringLiteral("--input"), input};
        if (preset)
            args << QStringLiteral("--preset");
        const DriverResult result = runDriver(driverPath, args);
        QVERIFY2(result.finished && result.exitCode == 0, qPrintable(result.errors));
        // The picture has been through a PNG file and may load in another format, which QImage
        // equality would count as a difference.
        if (preset)
            QCOMPARE(result.picture.convertToFormat(QImage::Format_RGB32), presetPicture());
        else
            QVERIFY(result.picture.isNull());
    }

    // The library's rules (capture/showDlg.cpp), read from the library
    // itself: nothing may tie Qt or the C++ runtime to code or data that go
    // away when it is released. Only ShowDlg is exported; nothing is
    // registered (metatypes, resources, exit routines, single shots), no
    // static object is made or destroyed, no text is a literal in its data
    // (QStringLiteral), and it keeps no state of its own but the flag that
    // refuses a nested call. The objects a capture leaves alive are counted
    // by the driver (twentyCapturesInARow).
    void nothingOutlivesTheLibrary() {
        const QString library = QStringLiteral(VELDRA_CAPTURE_LIBRARY);
        const QStringList exported = symbolLines({"-D", "--defined-only", "-C"}, library);
        QStringList code;
        for (const QString& line : exported) {
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (fields.size() >= 3 && fields.at(1) == QLatin1String("T"))
                code << fields.mid(2).join(QLatin1Char(' '));
        }
        QCOMPARE(code, QStringList{QStringLiteral("ShowDlg")});

        for (const QString& line : symbolLines({"-D", "-u", "-C"}, library))
            for (const char* tie :
                 {"registerNormalizedType", "QMetaType::registerType", "qRegisterResourceData",
                  "qAddPostRoutine", "__cxa_atexit", "__cxa_thread_atexit", "__cxa_guard_acquire",
                  "QTimer::singleShotImpl"})
                QVERIFY2(!line.contains(QLatin1String(tie)), qPrintable(line));

        const QStringList all = symbolLines({"-C"}, library);
        QVERIFY2(
            all.join(QLatin1Char('\n')).contains(QLatin1String("capture::CaptureSession::run")),
            "the library's symbol table is stripped: nothing to check");
        for (const QString& line : all)
            for (const char* mark : {"qstring_literal", "qbytearray_literal", "_GLOBAL__sub_I_"})
                QVERIFY2(!line.contains(QLatin1String(mark)), qPrintable(line));

        // Writable data: objects in .data and .bss (and thread-local ones).
        const QString objdump = QStandardPaths::findExecutable(QStringLiteral("objdump"));
        QVERIFY2(!objdump.isEmpty(), "needs objdump (binutils)");
        QProcess table;
        table.start(objdump, {QStringLiteral("-tC"), library});
        QVERIFY(table.waitForFinished(30000));
        QCOMPARE(table.exitCode(), 0);
        const QRegularExpression writable(
            QStringLiteral(R"(\sO\s+\.(data|bss|tdata|tbss)\s+[0-9a-f]+\s+(.*)$)"));
        QStringList state;
        for (const QString& line :
             QString::fromLatin1(table.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch found = writable.match(line);
            if (!found.hasMatch())
                continue;
            const QString name = found.captured(2).trimmed();
            if (!keptByToolchain(name))
                state << name;
        }
        // Reset by every call: nothing in it lives on.
        QCOMPARE(state, QStringList{QStringLiteral("ShowDlg::running")});
    }

    // Each capture loads and releases the library; the driver checks after
    // every run that it is unloaded and that no descriptor stayed open, then
    // keeps its event loop going: nothing may call into the released code.
    void twentyCapturesInARow() {
        // The driver reads the clipboard once, after the last run, so the picture checked below is
        // that of the final capture. Trouble in an earlier run shows in the exit status, as the
        // driver stops at the first failing run.
        const DriverResult result = runDriver(
            driverPath, {QStringLiteral("--pattern"), QStringLiteral("--runs"),
                         QStringLiteral("20"), QStringLiteral("--input"),
                         QStringLiteral("mousemove 30 40 mousedown 1 mousemove 90 80 mouseup 1")});
        QVERIFY2(result.finished && result.exitCode == 0, qPrintable(result.errors));
        const QString mismatch =
            capturePattern::mismatch(result.picture, QRect(QPoint(30, 40), QPoint(90, 80)));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // Cancelled before the dialog has even taken the keyboard: whatever it
    // had pending must go with it.
    void twentyCancelledAtOnce() {
        // No --input is given: the driver itself posts Esc to the overlay as soon as it is
        // visible. No pattern is painted either, as no picture is meant to be taken.
        const DriverResult result =
            runDriver(driverPath, {QStringLiteral("--preset"), QStringLiteral("--runs"),
                                   QStringLiteral("20"), QStringLiteral("--escape-on-show")});
        QVERIFY2(result.finished && result.exitCode == 0, qPrintable(result.errors));
        QCOMPARE(result.picture.convertToFormat(QImage::Format_RGB32), presetPicture());
    }

    // The installed layout: the program in bin/, the library in the private
    // library folder beside it.
    void installedLayout() {
        QTemporaryDir prefix;
        const QDir bin(prefix.filePath(QStringLiteral("bin")));
        QVERIFY(bin.mkpath(QStringLiteral(".")));
        const QString program = bin.filePath(QStringLiteral("captureDriver"));
        // A real copy, because applicationDirPath() follows a link to its target, and the loader
        // would then search the folder of the original program.
        QVERIFY(QFile::copy(driverPath, program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(driverPath)));
        // Where the loader looks after the program's own folder, relative to it.
        const QString installed =
            QDir(QCoreApplication::applicationDirPath())
                .relativeFilePath(libraryLoader::candidatePaths(QStringLiteral("capture")).at(1));
        // Carries the loader's second path over to the new prefix. If this test ran in /a/bin and
        // the path were /a/lib/veldra/libcapture.so, the relative form ../lib/veldra/libcapture.so
        // would lead from the new bin to lib/veldra beside it.
        const QString library = QDir::cleanPath(bin.filePath(installed));
        // QFile::copy creates no folders, so the library's folder has to exist first.
        QVERIFY(QDir().mkpath(QFileInfo(library).absolutePath()));
        QVERIFY(QFile::copy(QStringLiteral(VELDRA_CAPTURE_LIBRARY), library));

        // No library lies beside the program in bin, so the capture depends on the second path. If
        // loading failed, the picture would be null and mismatch would report size 0x0 against the
        // expected 61x31.
        const DriverResult result = runDriver(
            program, {QStringLiteral("--pattern"), QStringLiteral("--input"),
                      QStringLiteral("mousemove 700 100 mousedown 1 mousemove 760 130 mouseup 1")});
        QVERIFY2(result.finished && result.exitCode == 0, qPrintable(result.errors));
        const QString mismatch =
            capturePattern::mismatch(result.picture, QRect(QPoint(700, 100), QPoint(760, 130)));
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // A program folder without the library, or with one that cannot be
    // loaded: both launchers return at once, show nothing, and the clipboard
    // keeps what it had; the recognizer's says why, in the loader's words.
    void unloadableLibrary_data() {
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QByteArray>("library"); // its content; none when empty
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing, recognizer")
            << "recognizer" << QByteArray() << "cannot open shared object file";
        QTest::newRow("missing, cut") << "cut" << QByteArray() << QString();
        QTest::newRow("not a library, recognizer")
            << "recognizer" << QByteArray(4096, 'x') << "invalid ELF header";
    }
    void unloadableLibrary() {
        QFETCH(QString, launcher);
        QFETCH(QByteArray, library);
        QFETCH(QString, reason);
        QTemporaryDir alone;
        const QString copy = alone.filePath(QStringLiteral("captureDriver"));
        QVERIFY(QFile::copy(driverPath, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(driverPath)));
        if (!library.isEmpty()) {
            QFile broken(alone.filePath(libraryLoader::fileName(QStringLiteral("capture"))));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write(library);
        }
        const DriverResult result =
            runDriver(copy, {QStringLiteral("--preset"), QStringLiteral("--launcher"), launcher});
        QVERIFY2(result.finished && result.exitCode == 0, qPrintable(result.errors));
        QCOMPARE(result.picture.convertToFormat(QImage::Format_RGB32), presetPicture());
        QVERIFY2(!result.output.contains(QLatin1String("box:")), qPrintable(result.output));
        if (!reason.isEmpty())
            QVERIFY2(result.output.contains(QStringLiteral("problem: ")) &&
                         result.output.contains(reason),
                     qPrintable(result.output));
    }
};

static void noSetUp() {}
VELDRA_TEST_MAIN_WITH(CaptureDialogTest, noSetUp)
#include "tst_captureDialog.moc"
