// The acquisition steps: the private screenshot file, reading files back,
// the clipboard grab, measuring the saved picture, the size rule, and where
// the loader looks for the capture library.
#include "platform/libraryLoader.h"
#include "recognizer/screenshot.h"
#include "tests/support/testMain.h"

#include <QClipboard>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QProcess>

#include <stdexcept>

using namespace recognizer;

// Checks the screenshot helpers, the clipboard grab and the library loader against real files, the
// real clipboard and real processes. Where a slot has a twin ending in _data, the twin supplies
// the rows and the slot runs once for each. The screenshot path is fixed for the whole process, so
// the slots that write there share one file and remove it before they end; failures() also clears
// it first. The helpers report trouble in two ways that the slots keep apart: file and picture
// errors throw std::runtime_error, while an unsuitable clipboard or a missing library gives an
// empty result.
class AcquisitionTest : public QObject {
    Q_OBJECT

private slots:
    void sizeRule_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("tooSmall");
        QTest::newRow("15 x 200") << QSize(15, 200) << true;
        QTest::newRow("200 x 15") << QSize(200, 15) << true;
        QTest::newRow("15 x 15") << QSize(15, 15) << true;
        QTest::newRow("16 x 16") << QSize(16, 16) << false;
        // One short side is enough: 16 is the smallest side accepted, so 16 x 16 passes while 16 x
        // 15 does not.
        QTest::newRow("16 x 15") << QSize(16, 15) << true;
        QTest::newRow("0 x 0") << QSize(0, 0) << true;
    }
    void sizeRule() {
        QFETCH(QSize, size);
        QFETCH(bool, tooSmall);
        QCOMPARE(isTooSmall(size), tooSmall);
    }

    // Not in the working directory: in a folder only this user may enter,
    // and the same for the whole process.
    void screenshotPathIsPrivate() {
        const QFileInfo file(screenshotPath());
        QCOMPARE(file.fileName(), QStringLiteral("screenshot.jpg"));
        QVERIFY(file.isAbsolute());
        QVERIFY(file.absolutePath() != QDir::currentPath());
        const QFileInfo folder(file.absolutePath());
        QVERIFY(folder.isDir());
        // The mask keeps the six group and other bits, and none may be set. A folder with mode
        // 0700 passes; 0750 would leave ReadGroup and ExeGroup standing.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        // Compares addresses, not text: both calls must return a reference to the same string.
        QCOMPARE(&screenshotPath(), &screenshotPath());
        QCOMPARE(screenshotPath(), file.absoluteFilePath());
    }

    // Two running copies never share the file, and each removes its folder
    // when it ends.
    void screenshotFolderPerProcess() {
        QStringList paths;
        // The copies run one after the other. The first has ended before the second starts, so
        // different paths cannot come from stepping around a folder that is still there.
        for (int i = 0; i < 2; ++i) {
            QProcess copy;
            copy.start(QStringLiteral(VELDRA_CAPTURE_DRIVER),
                       {QStringLiteral("--save-screenshot")});
            QVERIFY(copy.waitForFinished(30000));
            QCOMPARE(copy.exitCode(), 0);
            paths << QString::fromLocal8Bit(copy.readAllStandardOutput()).trimmed();
            QVERIFY2(paths.last().endsWith(QStringLiteral("/screenshot.jpg")),
                     qPrintable(paths.last()));
            // The copy saved a picture at this path before printing it, so a missing file here
            // means it was removed on exit.
            QVERIFY(!QFileInfo::exists(paths.last()));
            QVERIFY(!QFileInfo::exists(QFileInfo(paths.last()).absolutePath()));
        }
        QVERIFY(paths.at(0) != paths.at(1));
        QVERIFY(paths.at(0) != screenshotPath());
    }

    void fileContent() {
        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("empty"));
        // The temporary QFile closes at the end of the statement and leaves a file of zero bytes,
        // which must read as an empty array and not as a failure.
        QFile(empty).open(QIODevice::WriteOnly);
        QCOMPARE(getFileContent(empty), QByteArray());

        // Bytes as stored: no line-end or text conversion.
        const QByteArray binary("\x00\xff\r\n\x1a\nend", 9);
        // The bytes above start with a zero, so their length of 9 is passed explicitly; without it
        // the array would stop at that zero and be empty.
        const QString data = dir.filePath(QStringLiteral("data"));
        QFile file(data);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(binary);
        file.close();
        QCOMPARE(getFileContent(data), binary);

        QVERIFY_EXCEPTION_THROWN(getFileContent(dir.filePath(QStringLiteral("missing"))),
                                 std::runtime_error);
        // A folder exists but has no content to read, so it must throw just as a missing file
        // does.
        QVERIFY_EXCEPTION_THROWN(getFileContent(dir.path()), std::runtime_error);
    }

    // The size comes from the saved file, and the file is closed again: it
    // can be removed and a later recognition writes a new one.
    void saveMeasureRemove_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("16 x 16") << QSize(16, 16);
        QTest::newRow("wide") << QSize(643, 17);
        QTest::newRow("with transparency") << QSize(120, 90);
    }
    void saveMeasureRemove() {
        QFETCH(QSize, size);
        // The row's name selects the format, so renaming that row here or there alone would drop
        // the ARGB32 case unnoticed. QByteArray makes this a comparison of text; two plain char
        // pointers would compare addresses.
        QImage picture(size, QTest::currentDataTag() == QByteArray("with transparency")
                                 ? QImage::Format_ARGB32
                                 : QImage::Format_RGB32);
        // The alpha of 128 matters only for ARGB32, as RGB32 ignores it. JPEG stores no alpha, so
        // the helper has to cope with a half transparent picture.
        picture.fill(qRgba(30, 140, 200, 128));
        saveScreenshot(picture);
        QCOMPARE(QImageReader(screenshotPath()).format(), QByteArray("jpeg"));
        QCOMPARE(measureScreenshot(), size);
        removeScreenshot();
        QVERIFY(!QFile::exists(screenshotPath()));
        removeScreenshot(); // already gone: fine
    }

    void saveReplacesEarlierFile() {
        // The pixels stay unset because only the size is read back. The second picture is smaller
        // both ways, so 300 x 200 would betray the earlier file.
        saveScreenshot(QImage(300, 200, QImage::Format_RGB32));
        saveScreenshot(QImage(20, 30, QImage::Format_RGB32));
        QCOMPARE(measureScreenshot(), QSize(20, 30));
        removeScreenshot();
    }

    void failures() {
        removeScreenshot();
        QVERIFY_EXCEPTION_THROWN(measureScreenshot(), std::runtime_error);
        QFile junk(screenshotPath());
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        QVERIFY_EXCEPTION_THROWN(measureScreenshot(), std::runtime_error);
        removeScreenshot();
        // The junk file is removed first, so a file found after this call could only have been
        // left by the failed save.
        QVERIFY_EXCEPTION_THROWN(saveScreenshot(QImage()), std::runtime_error);
        QVERIFY(!QFile::exists(screenshotPath()));
    }

    void clipboardGrab() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        QVERIFY(!grabClipboardPicture());

        clipboard->setText(QStringLiteral("only text"));
        QVERIFY(!grabClipboardPicture());
        QCOMPARE(clipboard->text(), QStringLiteral("only text"));

        QImage picture(33, 21, QImage::Format_RGB32);
        picture.fill(qRgb(1, 2, 3));
        clipboard->setImage(picture);
        const std::optional<QImage> grabbed = grabClipboardPicture();
        QVERIFY(grabbed);
        // QImage equality includes the pixel format, and the clipboard may hand back another one,
        // so both sides are brought to RGB32.
        QCOMPARE(grabbed->convertToFormat(QImage::Format_RGB32), picture);
        // A grab leaves the picture where it was.
        QVERIFY(grabClipboardPicture());
        QVERIFY(clipboard->mimeData()->hasImage());
    }

    void loaderSearchOrder() {
        QCOMPARE(libraryLoader::fileName(QStringLiteral("capture")),
                 QStringLiteral("libcapture.so"));
        const QStringList paths = libraryLoader::candidatePaths(QStringLiteral("capture"));
        const QDir own(QCoreApplication::applicationDirPath());
        // Checked before the at() calls below, which must not run past the end of a shorter list.
        QCOMPARE(paths.size(), 3);
        QCOMPARE(paths.at(0), own.filePath(QStringLiteral("libcapture.so")));
        QVERIFY2(paths.at(1).endsWith(QStringLiteral("/veldra/libcapture.so")),
                 qPrintable(paths.at(1)));
        QVERIFY(QFileInfo(paths.at(1)).isAbsolute());
        QCOMPARE(paths.at(2), QStringLiteral("libcapture.so")); // the system's search
    }

    void loaderFailures() {
        QVERIFY(!libraryLoader::load(QStringLiteral("veldraNoSuchModule")));
        QVERIFY(!libraryLoader::lastError().isEmpty());
        QVERIFY(!libraryLoader::callExport(QStringLiteral("veldraNoSuchModule"), "ShowDlg"));
        // A library without the export is released again.
        const QString libc = QStringLiteral("libc.so.6");
        // The test program itself uses libc, so it can be loaded here without any file of the
        // project, and releasing it does not unmap it.
        libraryLoader::Handle handle = libraryLoader::loadFile(libc);
        QVERIFY(handle);
        QVERIFY(!libraryLoader::symbol(handle, "ShowDlg"));
        // Finding strlen through the same handle shows that the null for ShowDlg was due to the
        // name and not to an unusable handle.
        QVERIFY(libraryLoader::symbol(handle, "strlen"));
        QVERIFY(libraryLoader::release(handle));
        QVERIFY(!libraryLoader::release(nullptr));
    }
};

static void noSetUp() {}
VELDRA_TEST_MAIN_WITH(AcquisitionTest, noSetUp)
#include "tst_acquisition.moc"
