// The command-line tool as a script runs it: a separate process, its standard
// output, standard error and exit status.
#include "identifiers/engine.h"
#include "tests/fakes/fakeBaidu.h"
#include "tests/fakes/fakeServices.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/codePicture.h"
#include "tests/support/tessdataFolder.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"
#include "tests/trust/pngHeader.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTransform>

#include <cstdio>
#include <sys/stat.h>

using namespace testSupport;

namespace {

// What one finished process left behind. The status is -1 unless the process ended by itself, so a
// crash can't be mistaken for the tool's own 0, 1 or 2.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// The macro has to be a string literal, since it is joined to the file name at compile time.
const QString tool = QStringLiteral(VELDRA_BIN_DIR "/veldra-ocr");

// Starts the program, hands it the whole input, waits for its end and collects both outputs. The
// program is replaceable because one case of boundedInput has to go through a shell, and the
// folder because another needs a relative file name. Environment changes made in the test process
// beforehand reach the child, which inherits them.
Run run(const QStringList& arguments, const QByteArray& input = {}, const QString& program = tool,
        const QString& folder = QString()) {
    QProcess tool;
    if (!folder.isEmpty())
        tool.setWorkingDirectory(folder);
    tool.start(program, arguments);
    // QVERIFY returns from a void function and so can't be used here; qFatal ends the whole test
    // program instead.
    if (!tool.waitForStarted())
        qFatal("veldra-ocr did not start");
    tool.write(input);
    // Gives the child an end of file on standard input. Without it a tool reading text to its end
    // would wait until the time limit below.
    tool.closeWriteChannel();
    // Two minutes in milliseconds, for a recognition on a slow machine; a tool that hangs ends the
    // tests here.
    if (!tool.waitForFinished(120000))
        qFatal("veldra-ocr did not finish");
    Run r;
    // exitCode() means something only after a normal exit.
    r.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    r.out = QString::fromUtf8(tool.readAllStandardOutput());
    r.err = QString::fromUtf8(tool.readAllStandardError());
    return r;
}

void noSetUp() {}

// Each line of standard output as a JSON object (null objects where one is not).
QVector<QJsonObject> jsonLines(const QString& out) {
    QVector<QJsonObject> objects;
    // Blank lines are skipped, but a line that is no JSON still adds an object, an empty one. The
    // callers' counts thus notice stray output.
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
        objects << QJsonDocument::fromJson(line.toUtf8()).object();
    return objects;
}

// The shape every line of --json has: text, box in the picture or null,
// confidence from 0 to 1 or null, and whether it came from a code.
void checkLineShape(const QJsonObject& line, QSize picture) {
    // A QVERIFY that fails in here marks the test as failed but returns only from this function,
    // so the caller goes on with its next line.
    QVERIFY(line.value("text").isString());
    QVERIFY(line.value("fromCode").isBool());
    const QJsonValue confidence = line.value("confidence");
    QVERIFY(confidence.isNull() ||
            (confidence.isDouble() && confidence.toDouble() >= 0 && confidence.toDouble() <= 1));
    const QJsonValue box = line.value("box");
    if (box.isNull())
        return;
    const QJsonObject b = box.toObject();
    // A missing number becomes -1, which puts the corner outside the picture or makes the width
    // negative, and the check below fails.
    const QRect rect(b.value("x").toInt(-1), b.value("y").toInt(-1), b.value("width").toInt(-1),
                     b.value("height").toInt(-1));
    QVERIFY2(QRect(QPoint(0, 0), picture).contains(rect) && rect.width() > 0,
             qPrintable(QString::fromUtf8(QJsonDocument(b).toJson(QJsonDocument::Compact))));
}

} // namespace

// Each test prepares files, environment variables or local fake services, runs the real tool
// through run() and compares what came out. The test process and the tool share nothing but those,
// so a fake has to be put in use before the run, and a variable set for one test has to be cleared
// before the next. Many tests read the same picture, drawn once in initTestCase.
class VeldraOcrTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both the text drawn into m_picture and the output expected from it. Chinese and Latin words
    // are mixed within a line, so spacing between the two scripts shows in the comparisons.
    const QStringList m_lines{QStringLiteral("打开Settings菜单，选择Language选项"),
                              QStringLiteral("点击OK按钮保存设置")};
    QString m_picture;
    // Tesseract's English and Chinese data alone, whatever else this machine has.
    const TessdataFolder m_tessdata{{QStringLiteral("eng"), QStringLiteral("chi_sim")}};

private slots:
    // Qt Test calls this once before the other tests and runs none of them if a check in it fails.
    // What it changes in the environment therefore holds for each process started later.
    void initTestCase() {
        // No display: the tool must not need one.
        qunsetenv("DISPLAY");
        m_tessdata.use();
        m_picture = m_dir.filePath(QStringLiteral("lines.png"));
        QVERIFY(textPicture(m_lines, chineseFont, 16).save(m_picture));
    }

    void printsTheLinesOfAPicture() {
        // No options at all: this is the default engine and the default language, and standard
        // error must stay empty.
        const Run r = run({m_picture});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, m_lines.join(u'\n') + u'\n');
        QCOMPARE(r.status, 0);
    }

    // A photo stored turned, with the EXIF orientation that turns it back.
    void photoReadTheWayItIsShown_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("离线OCR") << "离线OCR";
        QTest::newRow("Tesseract") << "Tesseract";
        QTest::newRow("by identifier") << "tesseract";
    }
    void photoReadTheWayItIsShown() {
        QFETCH(QString, engine);
        const QString path = m_dir.filePath(QStringLiteral("turned.jpg"));
        const QStringList lines{englishSample[1]};
        // The pixels are turned by -90 degrees and the file says to turn them by 90, so the two
        // cancel out for a reader that honours the orientation. One that ignores it sees the line
        // standing on its end.
        QImageWriter writer(path);
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        writer.setQuality(95);
        QVERIFY(
            writer.write(textPicture(lines, latinFont, 20).transformed(QTransform().rotate(-90))));
        const Run r = run({QStringLiteral("--engine"), engine, QStringLiteral("--language"),
                           QStringLiteral("英文"), path});
        QCOMPARE(r.out, lines.join(u'\n') + u'\n');
        QCOMPARE(r.status, 0);
    }

    // Tesseract on its own for comparison, and as the fallback when the PP-OCR
    // files are missing, which standard error mentions.
    void tesseract_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withoutPpocr");
        QTest::addColumn<QString>("error");
        // Tesseract sets Latin words apart from Chinese ones.
        const QString out =
            QStringLiteral("打开 Settings 菜单，选择 Language 选项\n点击 OK 按钮保存设置\n");
        QTest::addColumn<QString>("out");
        QTest::newRow("--engine Tesseract")
            << QStringList{"--engine", "Tesseract"} << false << "" << out;
        // No arguments, so the default offline engine is asked for and Tesseract answers in its
        // place. The output is the same as when Tesseract is named, and the status stays 0: the
        // fallback is a remark, not a failure.
        QTest::newRow("PP-OCR missing")
            << QStringList{} << true
            << "veldra-ocr: 缺少 PP-OCR 模型文件 ch_PP-OCRv4_det_infer.onnx（DIR），离线OCR 改用 "
               "Tesseract 识别\n"
            << out;
    }
    void tesseract() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withoutPpocr);
        QFETCH(QString, error);
        QFETCH(QString, out);
        // A folder that exists but holds no model files. Its path is known only now, which is why
        // the expected message carries DIR until the comparison.
        const QTemporaryDir empty;
        if (withoutPpocr)
            qputenv("VELDRA_PPOCR_DIR", empty.path().toLocal8Bit());
        const Run r = run(arguments << m_picture);
        // Cleared before the comparisons, because a failing one returns at once and would leave
        // the later tests without the PP-OCR files.
        qunsetenv("VELDRA_PPOCR_DIR");
        // replace() changes the string in place and returns it. In the other row the expected
        // error is empty and stays so.
        QCOMPARE(r.err, error.replace(QStringLiteral("DIR"), empty.path()));
        QCOMPARE(r.out, out);
        QCOMPARE(r.status, 0);
    }

    // A recognition with a fresh home and the run time's own switch unset:
    // nothing appears outside our folders (the run time's usage reports
    // would: a device id, queued events, a debug log in /tmp), and the
    // temporary folder is left empty.
    void writesNothingOutsideItsFolders_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("离线OCR") << "离线OCR";
        QTest::newRow("Tesseract") << "Tesseract";
    }
    // Points the home, the XDG folders and the temporary folder at one new directory, runs one
    // recognition and lists what is in the directory afterwards. It starts the process itself
    // instead of calling run(), since it needs its own environment and the process id.
    void writesNothingOutsideItsFolders() {
        QFETCH(QString, engine);
        const QTemporaryDir fresh;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removed from the child's copy only; the test process and the other tests keep theirs.
        environment.remove(QStringLiteral("ORT_DISABLE_TELEMETRY"));
        const QList<QPair<QString, QString>> folders{{"HOME", "home"},
                                                     {"XDG_CONFIG_HOME", "config"},
                                                     {"XDG_DATA_HOME", "data"},
                                                     {"XDG_CACHE_HOME", "cache"},
                                                     {"XDG_STATE_HOME", "state"},
                                                     {"XDG_RUNTIME_DIR", "run"},
                                                     {"TMPDIR", "tmp"}};
        for (const auto& [variable, folder] : folders) {
            QVERIFY(QDir().mkpath(fresh.filePath(folder)));
            environment.insert(variable, fresh.filePath(folder));
        }
        // The XDG specification wants the runtime folder open to its owner alone, and mkpath
        // leaves the permissions to the umask.
        QVERIFY(QFile::setPermissions(fresh.filePath(QStringLiteral("run")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(tool, {QStringLiteral("--engine"), engine, m_picture});
        QVERIFY(process.waitForStarted());
        // Has to be read while the process runs: Qt gives 0 once it has ended. The log's name
        // below is built from it.
        const qint64 pid = process.processId();
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.readAllStandardError(), QByteArray());
        // Together with the status, this shows that a recognition really took place; a run that
        // gave up early would also leave no files behind.
        QVERIFY(!process.readAllStandardOutput().isEmpty());
        QCOMPARE(process.exitCode(), 0);

        QStringList outside;
        // Hidden entries are included, as much of what programs leave in a home folder starts with
        // a dot.
        QDirIterator it(fresh.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(fresh.path()).relativeFilePath(it.next());
            const bool ours = path.startsWith(QStringLiteral("config/veldra")) ||
                              path.startsWith(QStringLiteral("data/veldra")) ||
                              path.startsWith(QStringLiteral("run/veldra"));
            // Folders don't count, because the seven made above are in the listing themselves. A
            // file at config/veldra/x passes, while one at cache/x or tmp/x is reported.
            if (!ours && !it.fileInfo().isDir())
                outside << path;
        }
        // Comparing lists instead of a count makes a failure print the names of the files.
        QCOMPARE(outside, QStringList());
        // Looked up apart from the listing, since this path is fixed in /tmp and doesn't follow
        // TMPDIR.
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/mat-debug-%1.log").arg(pid)));
    }

    // Puts a file that is no picture first, the good picture in the middle and a missing file
    // last. The good one has to be read in spite of the failure before it, and the run has to go
    // on to the end.
    void severalFilesOneUnreadable() {
        const QString text = m_dir.filePath(QStringLiteral("notes.png"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        const QString gone = m_dir.filePath(QStringLiteral("gone.png"));
        const Run r =
            run({QStringLiteral("--engine"), QStringLiteral("离线OCR"),
                 QStringLiteral("--language"), QStringLiteral("中英"), text, m_picture, gone});
        // With several files each gets a heading, the failed ones too, with nothing under it. The
        // four values are filled in by a single arg() call, so a percent sign in a path isn't
        // taken for a place marker.
        QCOMPARE(r.out, QStringLiteral("==> %1 <==\n==> %2 <==\n%3\n==> %4 <==\n")
                            .arg(text, m_picture, m_lines.join(u'\n'), gone));
        QVERIFY2(r.err.contains(QStringLiteral("无法读取图片：%1").arg(text)), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("无法读取图片：%1").arg(gone)), qPrintable(r.err));
        // One picture that fails is enough for status 1, even though another was read and printed.
        QCOMPARE(r.status, 1);
    }

    // A QR code beside text for the offline engine, alone for an online one
    // that finds no text (the fake refuses bodies over 8 KB): the code's line
    // first, marked, boxed where it was drawn; the engine's lines after it;
    // what left the machine said per engine.
    void jsonWithCode_data() {
        // The text column holds the engine's lines only. The code's own line is put in front of
        // them when the texts are compared.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("text");
        QTest::addColumn<bool>("leftMachine");
        QTest::addColumn<int>("module");
        QTest::newRow("offline, beside text") << QStringLiteral("离线OCR") << m_lines << false << 3;
        QTest::newRow("online, code alone")
            << QStringLiteral("百度OCR") << QStringList() << true << 2;
    }

    void jsonWithCode() {
        QFETCH(QString, engine);
        QFETCH(QStringList, text);
        QFETCH(bool, leftMachine);
        QFETCH(int, module);
        const QString address = QStringLiteral("https://example.org/a?b=1");
        const QImage code = codePicture(address, module);
        // For the code alone this is a null image of width and height 0, so the size computed
        // below holds for both rows.
        const QImage lines = text.isEmpty() ? QImage() : textPicture(text, chineseFont, 16);
        // The code gets 20 pixels of white to its left and above it. The text starts at the code's
        // width plus 40, which leaves 20 between the two, and the height has 20 to spare below the
        // taller one.
        QImage picture(code.width() + 40 + lines.width(),
                       std::max(code.height(), lines.height()) + 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const QRect placed(QPoint(20, 20), code.size());
        QPainter painter(&picture);
        painter.drawImage(placed.topLeft(), code);
        if (!lines.isNull())
            painter.drawImage(code.width() + 40, 20, lines);
        // The painter has to let go of the image before it is saved.
        painter.end();
        const QString path = m_dir.filePath(QStringLiteral("code-%1.png").arg(leftMachine));
        QVERIFY(picture.save(path));
        // Set up for the offline row as well: only a service that could have been reached makes
        // the count of 0 requests at the end mean anything.
        FakeBaidu baidu;
        baidu.answerLines({});
        baidu.useInDeployment();

        const Run r = run({QStringLiteral("--json"), QStringLiteral("--engine"), engine, path});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QVector<QJsonObject> objects = jsonLines(r.out);
        QCOMPARE(objects.size(), 1);
        const QJsonObject o = objects.front();
        QCOMPARE(o.value("file").toString(), path);
        QCOMPARE(o.value("engine").toString(), engine);
        // The expected identifier comes from the program's own table, looked up by the label in
        // the row.
        QCOMPARE(o.value("engineId").toString(), ids::idOf(ids::engineFromLabel(engine).value()));
        // The default is the opposite of what is expected, so a missing key fails in both rows:
        // where false is expected, absence reads as true.
        QCOMPARE(o.value("leftMachine").toBool(!leftMachine), leftMachine);
        QVERIFY(o.value("seconds").toDouble(-1) >= 0);
        QVERIFY(!o.contains("error"));
        const QJsonArray read = o.value("lines").toArray();
        QStringList texts;
        for (const QJsonValue& line : read) {
            checkLineShape(line.toObject(), picture.size());
            texts << line.toObject().value("text").toString();
        }
        // Checks order and completeness at once, and it makes sure there is an element 0 for the
        // lines after it.
        QCOMPARE(texts, QStringList{address} + text);
        const QJsonObject first = read.at(0).toObject();
        QVERIFY(first.value("fromCode").toBool());
        const QJsonObject b = first.value("box").toObject();
        // Allows the box to miss the drawn code by 6 pixels on each side. The code is drawn at 20,
        // 20, so a box may begin at 14, 14 but not further out.
        QVERIFY(placed.adjusted(-6, -6, 6, 6)
                    .contains(QRect(b.value("x").toInt(), b.value("y").toInt(),
                                    b.value("width").toInt(), b.value("height").toInt())));
        for (int i = 1; i < read.size(); ++i) {
            const QJsonObject line = read.at(i).toObject();
            // A missing key reads as true here and fails.
            QVERIFY(!line.value("fromCode").toBool(true));
            // The text's boxes in the whole picture's pixels: right of the code.
            QVERIFY(line.value("box").toObject().value("x").toInt(-1) > placed.right());
        }
        // The answer's leftMachine is held against what the service saw: exactly one request for
        // the online engine, none for the offline one.
        QCOMPARE(baidu.recognitions().size(), leftMachine ? 1 : 0);
    }

    // The offline readers box every line where it was drawn and give a
    // confidence, also where Tesseract read a scaled copy of the picture.
    void jsonBoxesOfOfflineReaders_data() {
        QTest::addColumn<QString>("engine");
        // The text height decides whether Tesseract gets a scaled copy: the rows use 14 for
        // enlarging and 60 for reducing.
        QTest::addColumn<int>("pixels");
        QTest::newRow("PP-OCR") << QStringLiteral("离线OCR") << 16;
        QTest::newRow("Tesseract, scaled up") << QStringLiteral("Tesseract") << 14;
        QTest::newRow("Tesseract, scaled down") << QStringLiteral("Tesseract") << 60;
    }
    void jsonBoxesOfOfflineReaders() {
        QFETCH(QString, engine);
        QFETCH(int, pixels);
        const QStringList english{QStringLiteral("Settings saved to disk"),
                                  QStringLiteral("Press OK to close")};
        const QImage picture = textPicture(english, latinFont, pixels);
        const QString path = m_dir.filePath(QStringLiteral("boxes-%1.png").arg(pixels));
        QVERIFY(picture.save(path));
        const Run r = run({QStringLiteral("--json"), QStringLiteral("--engine"), engine,
                           QStringLiteral("--language"), QStringLiteral("英文"), path});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QJsonArray read = jsonLines(r.out).value(0).value("lines").toArray();
        // The loop pairs line i of the answer with row i of the picture, which makes sense only
        // when the counts agree.
        QCOMPARE(read.size(), english.size());
        // textPicture: a margin of one text height around rows of equal height.
        const double row = double(picture.height() - 2 * pixels) / english.size();
        for (int i = 0; i < read.size(); ++i) {
            const QJsonObject line = read.at(i).toObject();
            checkLineShape(line, picture.size());
            // Stricter than checkLineShape, which accepts null: here a null or missing confidence
            // becomes -1 and fails.
            QVERIFY(line.value("confidence").toDouble(-1) > 0.5);
            const QJsonObject b = line.value("box").toObject();
            const QRect box(b.value("x").toInt(), b.value("y").toInt(), b.value("width").toInt(),
                            b.value("height").toInt());
            // The band in which textPicture drew row i. If the picture is 92 high with text of 16,
            // the rows are (92 - 32) / 2 = 30 high, and the second band starts at 46.
            const QRect drawn(pixels, int(pixels + i * row), picture.width() - 2 * pixels,
                              int(row));
            // Asks for the centre within the band, more than half of its width and less than two
            // rows of height. That leaves room for readers that box tightly or loosely, while
            // coordinates left in a scaled copy's pixels would move out of the band or change the
            // width.
            QVERIFY2(drawn.contains(box.center()) && box.width() > drawn.width() / 2 &&
                         box.height() < 2 * row,
                     qPrintable(r.out));
        }
    }

    // One object per picture, failures included, so a script can tell which failed.
    void jsonOnePerPicture() {
        const QString gone = m_dir.filePath(QStringLiteral("gone.png"));
        // The same failure as in severalFilesOneUnreadable, but here it has to be found on
        // standard output, in the object of the picture concerned.
        const Run r = run({QStringLiteral("--json"), m_picture, gone});
        QVERIFY2(r.status == 1, qPrintable(r.out));
        const QVector<QJsonObject> objects = jsonLines(r.out);
        QCOMPARE(objects.size(), 2);
        // The objects come in the order of the arguments.
        QCOMPARE(objects[0].value("file").toString(), m_picture);
        QCOMPARE(objects[0].value("reader").toString(), QStringLiteral("PP-OCR"));
        QCOMPARE(objects[0].value("lines").toArray().size(), m_lines.size());
        QCOMPARE(objects[1].value("file").toString(), gone);
        QVERIFY2(objects[1].value("error").toString().contains(QStringLiteral("无法读取图片")),
                 qPrintable(r.out));
        QCOMPARE(objects[1].value("lines").toArray().size(), 0);
        // The default of true makes a missing key fail: a picture that could not be opened must
        // say outright that nothing was sent.
        QCOMPARE(objects[1].value("leftMachine").toBool(true), false);
        // Nothing was recognized, so there is no time to tell; the key is absent, not 0.
        QVERIFY2(!objects[1].contains("seconds"), qPrintable(r.out));
    }

    // Status 2 stands for a command line that makes no sense, status 1 for a sound one that could
    // not be carried out, such as a missing file, missing language data or a missing key. The
    // x.png of the status 2 rows doesn't exist and needn't, as the complaint is about the
    // arguments.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown engine") << QStringList{"--engine", "有道OCR", "x.png"} << 2
                                        << "veldra-ocr: "
                                           "未知的识别引擎“有道OCR”，可选：离线OCR、Tesseract、百度"
                                           "OCR、搜狗OCR、腾讯OCR（或标识 "
                                           "offline、tesseract、baidu、sogou、tencent）\n";
        QTest::newRow("unknown language") << QStringList{"--language", "阿拉伯语", "x.png"} << 2
                                          << "veldra-ocr: 未知的识别语言“阿拉伯语”";
        // A language known for translation is still unknown for recognition: the two have separate
        // tables.
        QTest::newRow("a translation-only language") << QStringList{"--language", "越南语", "x.png"}
                                                     << 2 << "veldra-ocr: 未知的识别语言“越南语”";
        QTest::newRow("繁体中文 is for the offline engines")
            << QStringList{"--engine", "百度OCR", "--language", "繁体中文", "x.png"} << 2
            << "veldra-ocr: 未知的识别语言“繁体中文”";
        QTest::newRow("繁体中文 by its identifier, for an online engine")
            << QStringList{"--engine", "baidu", "--language", "zh-Hant", "x.png"} << 2
            << "veldra-ocr: 未知的识别语言“zh-Hant”";
        QTest::newRow("no file") << QStringList{} << 2 << "veldra-ocr: 没有给出图片文件";
        // Only the option's name is asked for, not the wording around it.
        QTest::newRow("unknown option") << QStringList{"--fast", "x.png"} << 2 << "fast";
        QTest::newRow("a time limit that is none")
            << QStringList{"--timeout", "0", "x.png"} << 2 << "veldra-ocr: --timeout 需要";
        QTest::newRow("a time limit that is no number")
            << QStringList{"--timeout", "soon", "x.png"} << 2 << "“soon”";
        // The name holds the escape sequences for setting a window title and for clearing the
        // screen. The message has to show them as visible text, so the byte 0x1b is printed as the
        // four characters \x1b.
        QTest::newRow("a file name that would steer the terminal")
            << QStringList{"/nonexistent/\x1b]0;TITLE\x07\x1b[2Jx.png"} << 1
            << "/nonexistent/\\x1b]0;TITLE\\x07\\x1b[2Jx.png（文件不存在）";
        // Needs a real picture, so that the missing data is the only thing wrong. Japanese is
        // missing on each machine because the test's data folder was made with eng and chi_sim
        // alone.
        QTest::newRow("language data not installed")
            << QStringList{"--language", "日语", "PICTURE"} << 1
            << "veldra-ocr: 缺少日语识别数据，请安装 tesseract-ocr-jpn（识别数据目录：TESSDATA）\n";
        QTest::newRow("translation: unknown language")
            << QStringList{"--translate", "阿拉伯语", "中文", "hello"} << 2
            << "veldra-ocr: 未知的源语言“阿拉伯语”";
        QTest::newRow("translation: 中英 is read, not translated")
            << QStringList{"--translate", "中英", "日语", "hello"} << 2
            << "veldra-ocr: 未知的源语言“中英”";
        // Detection can only name a source; the identifier auto is turned down as a target like an
        // unknown name.
        QTest::newRow("translation: 自动检测 is no target")
            << QStringList{"--translate", "英语", "auto", "hello"} << 2
            << "veldra-ocr: 未知的目标语言“auto”";
        QTest::newRow("translation: one language only")
            << QStringList{"--translate", "英语"} << 2 << "--translate";
        QTest::newRow("translation: unknown service")
            << QStringList{"--translate", "--translator", "有道翻译", "英语", "中文", "hi"} << 2
            << "veldra-ocr: 未知的翻译服务“有道翻译”，可选：自动、谷歌翻译、微软翻译";
        // Holds only while VELDRA_DEEPL_KEY is unset. translationFailure, which sets up DeepL,
        // clears that variable after its run.
        QTest::newRow("translation: a keyed service without its key")
            << QStringList{"--translate", "--translator", "DeepL", "英语", "中文", "hi"} << 1
            << "veldra-ocr: DeepL 翻译失败\n原因：需要 DeepL API 密钥（VELDRA_DEEPL_KEY）";
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, error);
        // The two placeholders become this run's paths; rows without them are left as they are.
        arguments.replaceInStrings(QStringLiteral("PICTURE"), m_picture);
        error.replace(QStringLiteral("TESSDATA"), m_tessdata.path());
        const Run r = run(arguments);
        QCOMPARE(r.out, QString());
        // A row may give the whole message, its beginning or a part from its middle.
        QVERIFY2(r.err.startsWith(error) || r.err.contains(error), qPrintable(r.err));
        QCOMPARE(r.status, status);
        // Asked of each row, as any message that repeats an argument could carry the raw bytes to
        // a terminal.
        QVERIFY(!r.err.contains(QChar(0x1b)) && !r.err.contains(QChar(0x07)));
    }

    // The online services refuse small pictures: nothing is sent.
    void tooSmallPicture() {
        // The fake is ready to answer, so the absence of a request at the end is the tool's own
        // decision.
        FakeBaidu baidu;
        baidu.useInDeployment();
        const QString path = m_dir.filePath(QStringLiteral("tiny.png"));
        // 15 pixels wide and 40 high, a sound picture that can be opened; only its size is wrong.
        QImage tiny(15, 40, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        QVERIFY(tiny.save(path));
        const Run r = run({QStringLiteral("--engine"), QStringLiteral("百度OCR"), path});
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("veldra-ocr: %1：截图范围太小\n").arg(path));
        QCOMPARE(r.status, 1);
        QCOMPARE(baidu.recognitions().size(), 0);
    }

    void help() {
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        // Samples of what has to be named: options, an engine, a recognition language and a
        // translation service.
        for (const char* part : {"--engine", "--language", "--translate", "--translator", "离线OCR",
                                 "中英", "LibreTranslate"})
            QVERIFY2(r.out.contains(QString::fromUtf8(part)), part);
    }

    // An online engine gets what the program sends: the picture as JPEG.
    void onlineEngineGetsAJpeg() {
        FakeBaidu baidu;
        // These lines have nothing to do with what the picture shows, so finding them in the
        // output proves that the service's answer is printed and no local reading.
        baidu.answerLines({QStringLiteral("第一行"), QStringLiteral("第二行")});
        baidu.useInDeployment();
        const Run r = run({QStringLiteral("--engine"), QStringLiteral("百度OCR"),
                           QStringLiteral("--language"), QStringLiteral("日语"), m_picture});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("第一行\n第二行\n"));
        QCOMPARE(r.status, 0);
        const auto recognitions = baidu.recognitions();
        QCOMPARE(recognitions.size(), 1);
        // The language chosen by its Chinese name has to arrive as the service's own code.
        QCOMPARE(fieldValue(recognitions[0].fields, QStringLiteral("language_type")),
                 QStringLiteral("JAP"));
        const QByteArray picture = QByteArray::fromBase64(
            fieldValue(recognitions[0].fields, QStringLiteral("image")).toLatin1());
        // FF D8 are the two bytes each JPEG starts with. The file on disk is a PNG, so it must
        // have been converted on the way.
        QVERIFY(picture.startsWith("\xFF\xD8"));
        // The conversion must not scale or crop the picture.
        QCOMPARE(QImage::fromData(picture, "JPG").size(), QImage(m_picture).size());
    }

    void onlineEngineDownIsAFailure() {
        FakeBaidu baidu;
        baidu.useInDeployment();
        // The service can be reached but gives out no token, so the failure comes before a picture
        // could be recognized.
        baidu.refuseEveryToken(17);
        const Run r = run({QStringLiteral("--engine"), QStringLiteral("百度OCR"), m_picture});
        QCOMPARE(r.out, QString());
        // The message must start with the tool's name and the picture's path; the cause after it
        // is left open.
        QVERIFY2(r.err.startsWith(QStringLiteral("veldra-ocr: %1 识别失败").arg(m_picture)),
                 qPrintable(r.err));
        QCOMPARE(r.status, 1);
    }

    // Each row follows a text through the tool: arguments or standard input, then the text and
    // language codes that reach the service, then the printed result. The fake answers with the
    // text in capitals, so "hello" comes back as HELLO, while Chinese and Japanese stay as they
    // are.
    void translates_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("source"); // what the service is told
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("detected"); // what standard error says of 自动检测
        QTest::newRow("text argument") << QStringList{"--translate", "英语", "中文", "hello world"}
                                       << QByteArray() << "hello world"
                                       << "HELLO WORLD"
                                       << "en"
                                       << "zh-cn"
                                       << "";
        // 自动检测: Latin letters are the service's to tell apart; Chinese
        // text is Chinese, and into 中文 it goes into 英语 instead.
        QTest::newRow("自动检测 of Latin text: the service detects")
            << QStringList{"--translate", "auto", "中文", "hello"} << QByteArray() << "hello"
            << "HELLO"
            << "auto"
            << "zh-cn"
            << "";
        // The target asked for is 中文, yet the service must be told en. Standard error has to name
        // the pair that was really used, since it differs from the arguments.
        QTest::newRow("自动检测 of Chinese text into 中文: into 英语")
            << QStringList{"--translate", "自动检测", "中文", "你好，世界"} << QByteArray()
            << "你好，世界"
            << "你好，世界"
            << "zh-cn"
            << "en"
            << "自动检测：中文→英语";
        // 世界 alone could be Chinese as well; with the kana before it the text has to be taken as
        // Japanese.
        QTest::newRow("自动检测 of Japanese text")
            << QStringList{"--translate", "auto", "英语", "こんにちは、世界"} << QByteArray()
            << "こんにちは、世界"
            << "こんにちは、世界"
            << "ja"
            << "en"
            << "自动检测：日语→英语";
        // Either table's name, or the identifiers, for languages and services alike.
        QTest::newRow("英文 as recognition names it")
            << QStringList{"--translate", "英文", "中文", "hello"} << QByteArray() << "hello"
            << "HELLO"
            << "en"
            << "zh-cn"
            << "";
        // The program's identifiers are not the service's codes: zh on the command line becomes
        // zh-cn in the request.
        QTest::newRow("identifiers")
            << QStringList{"--translate", "--translator", "google", "en", "zh", "hello"}
            << QByteArray() << "hello"
            << "HELLO"
            << "en"
            << "zh-cn"
            << "";
        // The line break inside the first paragraph becomes a space and the blank line separates
        // paragraphs. The service gets them one per line, and the output has the blank line back.
        QTest::newRow("standard input: wrapped lines joined, paragraphs kept")
            << QStringList{"--translate", "英语", "日语"}
            << QByteArray("first line of it\nsecond line\n\nAnother.\n")
            << "first line of it second line\nAnother."
            << "FIRST LINE OF IT SECOND LINE\n\nANOTHER."
            << "en"
            << "ja"
            << "";
        // The input is joined from pieces because a QByteArray made from a literal ends at the
        // first NUL. The NUL has to arrive as a space, with the text after it intact.
        QTest::newRow("standard input with a NUL: nothing after it lost")
            << QStringList{"--translate", "英语", "中文"}
            << (QByteArray("first part") + '\0' + "after nul\nsecond line")
            << "first part after nul second line"
            << "FIRST PART AFTER NUL SECOND LINE"
            << "en"
            << "zh-cn"
            << "";
    }
    void translates() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, sent);
        QFETCH(QString, out);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, detected);
        // A new fake for each row, so the count of requests below starts from zero.
        FakeTranslator translator;
        translator.use();
        const Run r = run(arguments, input);
        // The expected text stops where the time begins, as that figure differs from run to run.
        QVERIFY2(r.err.startsWith(QStringLiteral("veldra-ocr: 翻译服务：谷歌翻译，用时 ")),
                 qPrintable(r.err));
        QCOMPARE(r.out, out + u'\n');
        QCOMPARE(r.status, 0);
        const auto requests = translator.requests();
        // One request for the whole text, even when it has two paragraphs.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].text, sent);
        QCOMPARE(requests[0].source, source);
        QCOMPARE(requests[0].target, target);
        // The check that matters for rows without a detection: the message must be absent there,
        // whereas the next check passes with any output when detected is empty.
        QCOMPARE(r.err.contains(QStringLiteral("自动检测")), !detected.isEmpty());
        QVERIFY2(r.err.contains(detected), qPrintable(r.err));
    }

    // Google answering 429 in both forms: the next keyless service translates,
    // and standard error names it; a service chosen by name is the only one asked.
    void anotherServiceWhenGoogleRefuses() {
        // Google is asked in two forms, played by two fakes. Both are set to refuse, since either
        // one answering would keep the next service from being asked.
        FakeTranslator gtx;
        gtx.use();
        gtx.setMode(FakeTranslator::Mode::RateLimited);
        FakeServices services;
        services.use();
        services.setMode(FakeServices::Service::GoogleDict, FakeServices::Mode::RateLimited);
        Run r = run({QStringLiteral("--translate"), QStringLiteral("英语"), QStringLiteral("中文"),
                     QStringLiteral("hello")});
        QCOMPARE(r.out, QStringLiteral("HELLO\n"));
        QVERIFY2(r.err.startsWith(QStringLiteral("veldra-ocr: 翻译服务：微软翻译，用时 ")),
                 qPrintable(r.err));
        QCOMPARE(r.status, 0);

        // Google still refuses in this second run, but with a service chosen by name that must
        // make no difference.
        r = run({QStringLiteral("--translate"), QStringLiteral("--translator"),
                 QStringLiteral("腾讯交互翻译"), QStringLiteral("英语"), QStringLiteral("中文"),
                 QStringLiteral("hello")});
        QCOMPARE(r.out, QStringLiteral("HELLO\n"));
        QVERIFY2(r.err.contains(QStringLiteral("翻译服务：腾讯交互翻译")), qPrintable(r.err));
        // The counts cover both runs. One request each for GoogleDict and Microsoft belongs to the
        // first run, so the second asked neither of them, only Transmart.
        QCOMPARE(services.requests(FakeServices::Service::GoogleDict).size(), 1);
        QCOMPARE(services.requests(FakeServices::Service::Microsoft).size(), 1);
        QCOMPARE(services.requests(FakeServices::Service::Transmart).size(), 1);
    }

    // A failed translation is told as the window tells it: the service
    // that failed and its cause (Google's in the classic words), or under
    // 自动 every service tried with its own.
    void translationFailure_data() {
        QTest::addColumn<QString>("translator"); // empty: 自动
        // The first entry has to open the message; all entries have to occur somewhere in it.
        QTest::addColumn<QStringList>("expected");
        // Three services are tried because none that needs a key is configured in this row. Each
        // has to be listed with its own cause, here a server error for one and a failed connection
        // for another.
        QTest::newRow("自动: each service tried")
            << QString()
            << QStringList{"veldra-ocr: 自动：试过的 3 个翻译服务都没有给出译文。\n· 谷歌翻译：",
                           "gtx 接口：返回 HTTP 500", "\n· 微软翻译：网络请求失败：无法连接",
                           "\n· 腾讯交互翻译："};
        QTest::newRow("谷歌翻译 by name: the classic words")
            << QStringLiteral("google")
            << QStringList{"veldra-ocr: 谷歌翻译失败，请检查网络连接\n原因：",
                           "gtx 接口：返回 HTTP 500"};
        QTest::newRow("DeepL by name") << QStringLiteral("DeepL")
                                       << QStringList{"veldra-ocr: DeepL 翻译失败\n原因：返回 HTTP "
                                                      "500（服务内部出错或暂时不可用）"};
        QTest::newRow("the chat endpoint by name")
            << QStringLiteral("openai")
            << QStringList{"veldra-ocr: OpenAI 兼容接口 翻译失败\n原因：返回 HTTP 500"};
    }
    // Sets Google's two forms, DeepL and the chat endpoint to fail with server errors, then lets
    // the row pick who is asked.
    void translationFailure() {
        QFETCH(QString, translator);
        QFETCH(QStringList, expected);
        FakeTranslator gtx;
        gtx.use();
        gtx.setMode(FakeTranslator::Mode::ServerError);
        FakeServices services;
        services.setMode(FakeServices::Service::GoogleDict, FakeServices::Mode::ServerError);
        services.setMode(FakeServices::Service::Deepl, FakeServices::Mode::ServerError);
        services.setMode(FakeServices::Service::Chat, FakeServices::Mode::ServerError);
        // A service that needs configuring gets it only when the row names it. Otherwise the 自动
        // row might try more than the three services it expects.
        if (translator == QLatin1String("DeepL"))
            services.configure(FakeServices::Service::Deepl);
        if (translator == QLatin1String("openai"))
            services.configure(FakeServices::Service::Chat);
        QStringList arguments{QStringLiteral("--translate")};
        if (!translator.isEmpty())
            arguments << QStringLiteral("--translator") << translator;
        const Run r = run(arguments + QStringList{QStringLiteral("英语"), QStringLiteral("中文"),
                                                  QStringLiteral("hello")});
        // Cleared in each row and before the checks, because a failing check returns at once. A
        // key left behind would change the later tests, and the refusal of DeepL for want of a key
        // depends on there being none.
        for (const char* v : {"VELDRA_DEEPL_KEY", "VELDRA_DEEPL_HOST", "VELDRA_OPENAI_BASE_URL",
                              "VELDRA_OPENAI_MODEL", "VELDRA_OPENAI_API_KEY"})
            qunsetenv(v);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(expected.first()), qPrintable(r.err));
        for (const QString& part : expected)
            QVERIFY2(r.err.contains(part), qPrintable(r.err));
        // The message tells of the failed request without repeating the key it was made with.
        QVERIFY(!r.err.contains(FakeServices::deeplKey) && !r.err.contains(FakeServices::chatKey));
        QCOMPARE(r.status, 1);
    }

    // Pictures the tool must refuse or read in spite of their name or size.
    void boundedInput_data() {
        // input is a word that selects a branch in boundedInput, not a path. LINES in the expected
        // output stands for the text of m_picture.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("error");
        // Decoded at 4 bytes a pixel this picture would take 3.6 billion bytes, so it has to be
        // turned down before decoding, from the size its header states.
        QTest::newRow("30000 × 30000, refused by its header") << "huge" << 1 << ""
                                                              << "图片太大：30000 × 30000 像素";
        // The picture is read without trouble, yet finding no text counts as a failure, with a
        // message and status 1.
        QTest::newRow("no text in it") << "blank" << 1 << ""
                                       << "未识别到文字";
        QTest::newRow("name starting with a dash, after --") << "dash" << 0 << "LINES"
                                                             << "";
        QTest::newRow("name not valid UTF-8") << "raw" << 0 << "LINES"
                                              << "";
    }
    void boundedInput() {
        QFETCH(QString, input);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, error);
        Run r;
        if (input == "huge") {
            const QString path = m_dir.filePath(QStringLiteral("huge.png"));
            QVERIFY(writePngHeader(path, 30000, 30000));
            r = run({path});
        } else if (input == "blank") {
            const QString path = m_dir.filePath(QStringLiteral("blank.png"));
            QImage blank(300, 80, QImage::Format_RGB32);
            blank.fill(Qt::white);
            QVERIFY(blank.save(path));
            r = run({path});
        } else if (input == "dash") {
            // QFile::copy doesn't overwrite, so a copy that is already there is accepted too.
            QVERIFY(QFile::copy(m_picture, m_dir.filePath(QStringLiteral("-lines.png"))) ||
                    QFile::exists(m_dir.filePath(QStringLiteral("-lines.png"))));
            // The tool runs inside the folder so that the argument itself begins with the dash; a
            // full path would begin with a slash and test nothing.
            r = run({QStringLiteral("--"), QStringLiteral("-lines.png")}, {}, tool, m_dir.path());
        } else {
            // The bytes reach the tool as they are only through a shell.
            const QByteArray name = QFile::encodeName(m_dir.path()) + "/\xff\xfe.png";
            QFile::remove(QFile::decodeName(name));
            QVERIFY(QFile::copy(m_picture, m_dir.filePath(QStringLiteral("plain.png"))) ||
                    QFile::exists(m_dir.filePath(QStringLiteral("plain.png"))));
            // The C function takes the bytes as they are. A QString can't hold FF FE as a file
            // name, so the copy gets a plain name first and is renamed.
            QVERIFY(std::rename(
                        QFile::encodeName(m_dir.filePath(QStringLiteral("plain.png"))).constData(),
                        name.constData()) == 0);
            // After -c and the script, the shell takes the next argument as $0, here the tool's
            // path. printf turns the octal 377 and 376 into the bytes FF and FE, and exec puts the
            // tool in the shell's place, so the status is the tool's own.
            r = run(
                {QStringLiteral("-c"),
                 QStringLiteral("exec \"$0\" \"$(printf '%1/\\377\\376.png')\"").arg(m_dir.path()),
                 tool},
                {}, QStringLiteral("/bin/sh"));
            std::remove(name.constData()); // QDir cannot name it to remove it
        }
        out.replace(QStringLiteral("LINES"), m_lines.join(u'\n') + u'\n');
        QCOMPARE(r.out, out);
        // A row without an expected error asks for silence on standard error, not just for any
        // message.
        QVERIFY2(error.isEmpty() ? r.err.isEmpty() : r.err.contains(error), qPrintable(r.err));
        QCOMPARE(r.status, status);
    }

    // Chinese text takes two columns in a terminal: the descriptions still
    // start in one column, and no line is wider than 80.
    void helpColumnsAligned() {
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        // Counts a character from U+1100 upwards as two columns and others as one, so 离线OCR is 2 +
        // 2 + 3 = 7. Going through UCS-4 keeps a character outside the basic plane from being
        // counted as two.
        const auto columns = [](const QString& text) {
            int total = 0;
            for (const uint code : text.toUcs4())
                total += code >= 0x1100 ? 2 : 1;
            return total;
        };
        QSet<int> starts;
        for (const QString& line : r.out.split(u'\n')) {
            QVERIFY2(columns(line) <= 80, qPrintable(line));
            // Matches an option line: two spaces, one or two dashes, the option, then at least two
            // spaces before the description. The capture includes those spaces, so its width is
            // the column where the description starts: two spaces, --json and four spaces make 12.
            // Lines without a description beside the option don't match and are passed over.
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("^(  --?\\S.*?\\s{2,})\\S")).match(line);
            if (m.hasMatch())
                starts << columns(m.captured(1));
        }
        // Exactly one starting column in the whole text. A help text in which no line matched
        // would leave the set empty and fail as well.
        QCOMPARE(starts.size(), 1);
    }

    void helpNamesTheDashRule() {
        const Run r = run({QStringLiteral("--help")});
        QVERIFY2(r.out.contains(QStringLiteral("veldra-ocr -- -name.png")), qPrintable(r.out));
    }

    // A picture that cannot be read whole says why, and never passes half
    // of itself off as the whole.
    void unreadablePictureNamesTheCause_data() {
        // format says how the bytes are made, damage what is then done to them, and cause what the
        // message must give as the reason. The same cut is tried on several formats because each
        // has its own decoder.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("cause");
        QTest::newRow("empty file") << "png"
                                    << "empty"
                                    << "文件是空的";
        // The damage "none" matches no branch below, so the words are written as they are.
        QTest::newRow("not a picture") << "txt"
                                       << "none"
                                       << "不支持这种图片格式";
        QTest::newRow("truncated PNG") << "png"
                                       << "half"
                                       << "图片不完整";
        QTest::newRow("truncated JPEG") << "jpg"
                                        << "half"
                                        << "图片不完整";
        QTest::newRow("truncated BMP") << "bmp"
                                       << "half"
                                       << "图片不完整";
        QTest::newRow("truncated GIF") << "gif"
                                       << "tail"
                                       << "图片不完整";
        // The file has its full length and its chunks in order, so the cause must be damage and
        // not an incomplete file.
        QTest::newRow("damaged PNG data") << "png"
                                          << "scramble"
                                          << "图片已损坏";
    }
    void unreadablePictureNamesTheCause() {
        QFETCH(QString, format);
        QFETCH(QString, damage);
        QFETCH(QString, cause);
        QByteArray bytes;
        if (format == QLatin1String("txt")) {
            bytes = "just some words\n";
        } else if (format == QLatin1String("gif")) {
            // 1 x 1, one colour: Qt writes no GIF.
            bytes = QByteArray::fromHex("474946383961010001008000000000"
                                        "00ffffff2c00000000"
                                        "010001000002024401003b");
        } else {
            // Encodes into bytes directly, so the damage can be done in memory before a file
            // exists.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(QImage(m_picture).save(&buffer, format.toLatin1().constData()));
        }
        // The GIF loses only its last three bytes instead of half, as it is so short that its
        // picture data sits at the very end.
        if (damage == QLatin1String("empty"))
            bytes.clear();
        else if (damage == QLatin1String("half"))
            bytes.truncate(bytes.size() / 2);
        else if (damage == QLatin1String("tail"))
            bytes.chop(3);
        else if (damage == QLatin1String("scramble")) {
            // Inside the first data chunk only: the chunk layout stays whole.
            const int idat = bytes.indexOf("IDAT");
            // In a PNG chunk the length stands in the four bytes before the type, highest byte
            // first.
            const int length = int(qFromBigEndian<quint32>(bytes.constData() + idat - 4));
            // The data runs from idat + 4 to idat + 4 + length, so this starts 16 bytes into it
            // and stops 12 before its end. With a length of 100 it changes 11 bytes, at offsets 20
            // to 90. The XOR with a value other than 0 changes each byte it meets, and the chunk's
            // stored checksum is left as it was.
            for (int i = idat + 20; i < idat + length - 8; i += 7)
                bytes[i] = char(bytes[i] ^ 0x5A);
        }
        const QString path = m_dir.filePath(QStringLiteral("damaged-%1.%2").arg(damage, format));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const Run r = run({path});
        // Nothing may be printed, not even lines read from the part of the picture that is still
        // intact.
        QCOMPARE(r.out, QString());
        // The cause has to follow the path directly, after the opening bracket; more may come
        // after it.
        QVERIFY2(r.err.contains(QStringLiteral("无法读取图片：%1（%2").arg(path, cause)),
                 qPrintable(r.err));
        QCOMPARE(r.status, 1);
    }

    // Outside a desktop session there is no runtime folder, and no need of one.
    void needsNoRuntimeFolder() {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const Run r = run({m_picture});
        // Put back before the checks, so that a failure here doesn't take the variable away from
        // the tests after it.
        qputenv("XDG_RUNTIME_DIR", runtime);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
    }

    // A FIFO in place of the credentials file would block every start.
    void credentialsFifoDoesNotBlock() {
        const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/veldra");
        QVERIFY(QDir().mkpath(folder));
        const QString fifo = folder + QStringLiteral("/credentials");
        // mkfifo fails when the name is taken, be it by a leftover FIFO or a real file.
        QFile::remove(fifo);
        // Nobody opens the other end, so a plain open for reading would wait for ever. In that
        // case run() ends the tests at its time limit.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // Even this option, which needs no credentials, has to get past the file and report it.
        const Run r = run({QStringLiteral("--version")});
        // Removed before the checks, so that no later start of the tool finds it, whatever they
        // say.
        QFile::remove(fifo);
        QCOMPARE(r.status, 0);
        // The odd file is mentioned on standard error but doesn't stop the tool, whose status
        // stays 0.
        QVERIFY2(r.err.contains(QStringLiteral("不是普通文件")), qPrintable(r.err));
    }
};

VELDRA_TEST_MAIN_WITH(VeldraOcrTest, noSetUp)
#include "tst_veldraOcr.moc"
