// The command-line tool as a script runs it: a separate process, its standard
// output, standard error and exit status.
#include "tests/fakes/fakeBaidu.h"
#include "tests/fakes/fakeTranslator.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"
#include "tests/trust/pngHeader.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <sys/stat.h>

using namespace testSupport;

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

const QString tool = QStringLiteral(VELDRA_BIN_DIR "/veldra-ocr");

Run run(const QStringList& arguments, const QByteArray& input = {}, const QString& program = tool,
        const QString& folder = QString()) {
    QProcess tool;
    if (!folder.isEmpty())
        tool.setWorkingDirectory(folder);
    tool.start(program, arguments);
    if (!tool.waitForStarted())
        qFatal("veldra-ocr did not start");
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(120000))
        qFatal("veldra-ocr did not finish");
    Run r;
    r.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    r.out = QString::fromUtf8(tool.readAllStandardOutput());
    r.err = QString::fromUtf8(tool.readAllStandardError());
    return r;
}

void noSetUp() {}

} // namespace

class VeldraOcrTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    const QStringList m_lines{QStringLiteral("打开Settings菜单，选择Language选项"),
                              QStringLiteral("点击OK按钮保存设置")};
    QString m_picture;

private slots:
    void initTestCase() {
        // No display: the tool must not need one.
        qunsetenv("DISPLAY");
        m_picture = m_dir.filePath(QStringLiteral("lines.png"));
        QVERIFY(textPicture(m_lines, chineseFont, 16).save(m_picture));
    }

    void printsTheLinesOfAPicture() {
        const Run r = run({m_picture});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, m_lines.join(u'\n') + u'\n');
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
        const QTemporaryDir empty;
        if (withoutPpocr)
            qputenv("VELDRA_PPOCR_DIR", empty.path().toLocal8Bit());
        const Run r = run(arguments << m_picture);
        qunsetenv("VELDRA_PPOCR_DIR");
        QCOMPARE(r.err, error.replace(QStringLiteral("DIR"), empty.path()));
        QCOMPARE(r.out, out);
        QCOMPARE(r.status, 0);
    }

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
        QCOMPARE(r.out, QStringLiteral("==> %1 <==\n==> %2 <==\n%3\n==> %4 <==\n")
                            .arg(text, m_picture, m_lines.join(u'\n'), gone));
        QVERIFY2(r.err.contains(QStringLiteral("无法读取图片：%1").arg(text)), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("无法读取图片：%1").arg(gone)), qPrintable(r.err));
        QCOMPARE(r.status, 1);
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown engine")
            << QStringList{"--engine", "有道OCR", "x.png"} << 2
            << "veldra-ocr: "
               "未知的识别引擎“有道OCR”，可选：离线OCR、Tesseract、百度OCR、搜狗OCR、腾讯OCR\n";
        QTest::newRow("unknown language") << QStringList{"--language", "英语", "x.png"} << 2
                                          << "veldra-ocr: 未知的识别语言“英语”";
        QTest::newRow("no file") << QStringList{} << 2 << "veldra-ocr: 没有给出图片文件";
        QTest::newRow("unknown option") << QStringList{"--fast", "x.png"} << 2 << "fast";
        QTest::newRow("language data not installed")
            << QStringList{"--language", "日语", "PICTURE"} << 1
            << "veldra-ocr: 缺少日语识别数据，请安装 tesseract-ocr-jpn\n";
        QTest::newRow("translation: unknown language")
            << QStringList{"--translate", "英文", "中文", "hello"} << 2
            << "veldra-ocr: 未知的语言“英文”";
        QTest::newRow("translation: one language only")
            << QStringList{"--translate", "英语"} << 2 << "--translate";
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, error);
        arguments.replaceInStrings(QStringLiteral("PICTURE"), m_picture);
        const Run r = run(arguments);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(error) || r.err.contains(error), qPrintable(r.err));
        QCOMPARE(r.status, status);
    }

    void tooSmallPicture() {
        const QString path = m_dir.filePath(QStringLiteral("tiny.png"));
        QImage tiny(15, 40, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        QVERIFY(tiny.save(path));
        const Run r = run({path});
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("veldra-ocr: %1：截图范围太小\n").arg(path));
        QCOMPARE(r.status, 1);
    }

    void help() {
        const Run r = run({QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        for (const char* part : {"--engine", "--language", "--translate", "离线OCR", "中英"})
            QVERIFY2(r.out.contains(QString::fromUtf8(part)), part);
    }

    // An online engine gets what the program sends: the picture as JPEG.
    void onlineEngineGetsAJpeg() {
        FakeBaidu baidu;
        baidu.answerLines({QStringLiteral("第一行"), QStringLiteral("第二行")});
        baidu.useInDeployment();
        const Run r = run({QStringLiteral("--engine"), QStringLiteral("百度OCR"),
                           QStringLiteral("--language"), QStringLiteral("日语"), m_picture});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("第一行\n第二行\n"));
        QCOMPARE(r.status, 0);
        const auto recognitions = baidu.recognitions();
        QCOMPARE(recognitions.size(), 1);
        QCOMPARE(fieldValue(recognitions[0].fields, QStringLiteral("language_type")),
                 QStringLiteral("JAP"));
        const QByteArray picture = QByteArray::fromBase64(
            fieldValue(recognitions[0].fields, QStringLiteral("image")).toLatin1());
        QVERIFY(picture.startsWith("\xFF\xD8"));
        QCOMPARE(QImage::fromData(picture, "JPG").size(), QImage(m_picture).size());
    }

    void onlineEngineDownIsAFailure() {
        FakeBaidu baidu;
        baidu.useInDeployment();
        baidu.refuseEveryToken(17);
        const Run r = run({QStringLiteral("--engine"), QStringLiteral("百度OCR"), m_picture});
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(QStringLiteral("veldra-ocr: %1 识别失败").arg(m_picture)),
                 qPrintable(r.err));
        QCOMPARE(r.status, 1);
    }

    void translates_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("text argument") << QStringList{"--translate", "英语", "中文", "hello world"}
                                       << QByteArray() << "hello world";
        QTest::newRow("standard input, several lines")
            << QStringList{"--translate", "英语", "日语"} << QByteArray("first line\nsecond line\n")
            << "first line\nsecond line";
    }
    void translates() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, text);
        FakeTranslator translator;
        translator.use();
        const Run r = run(arguments, input);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, text.toUpper() + u'\n');
        QCOMPARE(r.status, 0);
        const auto requests = translator.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].text, text);
        QCOMPARE(requests[0].source, QStringLiteral("en"));
    }

    void translationFailure() {
        FakeTranslator translator;
        translator.use();
        translator.setMode(FakeTranslator::Mode::ServerError);
        const Run r = run({QStringLiteral("--translate"), QStringLiteral("英语"),
                           QStringLiteral("中文"), QStringLiteral("hello")});
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QStringLiteral("谷歌翻译失败，请检查网络连接")), qPrintable(r.err));
        QCOMPARE(r.status, 1);
    }

    // Pictures the tool must refuse or read in spite of their name or size.
    void boundedInput_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("error");
        QTest::newRow("30000 × 30000, refused by its header") << "huge" << 1 << ""
                                                              << "图片太大：30000 × 30000 像素";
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
            QVERIFY(QFile::copy(m_picture, m_dir.filePath(QStringLiteral("-lines.png"))) ||
                    QFile::exists(m_dir.filePath(QStringLiteral("-lines.png"))));
            r = run({QStringLiteral("--"), QStringLiteral("-lines.png")}, {}, tool, m_dir.path());
        } else {
            // The bytes reach the tool as they are only through a shell.
            const QByteArray name = QFile::encodeName(m_dir.path()) + "/\xff\xfe.png";
            QFile::remove(QFile::decodeName(name));
            QVERIFY(QFile::copy(m_picture, m_dir.filePath(QStringLiteral("plain.png"))) ||
                    QFile::exists(m_dir.filePath(QStringLiteral("plain.png"))));
            QVERIFY(std::rename(
                        QFile::encodeName(m_dir.filePath(QStringLiteral("plain.png"))).constData(),
                        name.constData()) == 0);
            r = run(
                {QStringLiteral("-c"),
                 QStringLiteral("exec \"$0\" \"$(printf '%1/\\377\\376.png')\"").arg(m_dir.path()),
                 tool},
                {}, QStringLiteral("/bin/sh"));
            std::remove(name.constData()); // QDir cannot name it to remove it
        }
        out.replace(QStringLiteral("LINES"), m_lines.join(u'\n') + u'\n');
        QCOMPARE(r.out, out);
        QVERIFY2(error.isEmpty() ? r.err.isEmpty() : r.err.contains(error), qPrintable(r.err));
        QCOMPARE(r.status, status);
    }

    void helpNamesTheDashRule() {
        const Run r = run({QStringLiteral("--help")});
        QVERIFY2(r.out.contains(QStringLiteral("veldra-ocr -- -name.png")), qPrintable(r.out));
    }

    // A picture that cannot be read whole says why, and never passes half
    // of itself off as the whole.
    void unreadablePictureNamesTheCause_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("cause");
        QTest::newRow("empty file") << "png"
                                    << "empty"
                                    << "文件是空的";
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
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(QImage(m_picture).save(&buffer, format.toLatin1().constData()));
        }
        if (damage == QLatin1String("empty"))
            bytes.clear();
        else if (damage == QLatin1String("half"))
            bytes.truncate(bytes.size() / 2);
        else if (damage == QLatin1String("tail"))
            bytes.chop(3);
        else if (damage == QLatin1String("scramble")) {
            // Inside the first data chunk only: the chunk layout stays whole.
            const int idat = bytes.indexOf("IDAT");
            const int length = int(qFromBigEndian<quint32>(bytes.constData() + idat - 4));
            for (int i = idat + 20; i < idat + length - 8; i += 7)
                bytes[i] = char(bytes[i] ^ 0x5A);
        }
        const QString path = m_dir.filePath(QStringLiteral("damaged-%1.%2").arg(damage, format));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const Run r = run({path});
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QStringLiteral("无法读取图片：%1（%2").arg(path, cause)),
                 qPrintable(r.err));
        QCOMPARE(r.status, 1);
    }

    // Outside a desktop session there is no runtime folder, and no need of one.
    void needsNoRuntimeFolder() {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const Run r = run({m_picture});
        qputenv("XDG_RUNTIME_DIR", runtime);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
    }

    // A FIFO in place of the credentials file would block every start.
    void credentialsFifoDoesNotBlock() {
        const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/veldra");
        QVERIFY(QDir().mkpath(folder));
        const QString fifo = folder + QStringLiteral("/credentials");
        QFile::remove(fifo);
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const Run r = run({QStringLiteral("--version")});
        QFile::remove(fifo);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains(QStringLiteral("不是普通文件")), qPrintable(r.err));
    }
};

VELDRA_TEST_MAIN_WITH(VeldraOcrTest, noSetUp)
#include "tst_veldraOcr.moc"
