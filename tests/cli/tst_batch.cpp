// veldra-ocr on many pictures at once: folders, PDFs, standard input, the
// files written beside the pictures and the searchable PDF, as a script
// runs it.
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"
#include "tests/support/toolRun.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace testSupport;

namespace {

void noSetUp() {}

const QString tool = QStringLiteral(VELDRA_BIN_DIR "/veldra-ocr");

QString textOf(const QJsonObject& object) {
    QStringList lines;
    for (const QJsonValue& line : object.value("lines").toArray())
        lines << line.toObject().value("text").toString();
    return lines.join(u'\n');
}

QString withoutSpaces(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

QString poppler(const QString& program) {
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        qFatal("%s (poppler-utils) is missing", qPrintable(program));
    return found;
}

// A page's text as a viewer finds it.
QString pdfText(const QString& pdf, int page) {
    const Run text = run(poppler(QStringLiteral("pdftotext")),
                         {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                          QString::number(page), pdf, QStringLiteral("-")});
    if (text.status != 0)
        qFatal("pdftotext failed: %s", qPrintable(text.err));
    return text.out;
}

// How many pictures a page draws.
int picturesOn(const QString& pdf, int page) {
    const Run list = run(poppler(QStringLiteral("pdfimages")),
                         {QStringLiteral("-list"), QStringLiteral("-f"), QString::number(page),
                          QStringLiteral("-l"), QString::number(page), pdf});
    if (list.status != 0)
        qFatal("pdfimages failed: %s", qPrintable(list.err));
    return int(list.out.trimmed().split(u'\n').size()) - 2; // after two heading lines
}

} // namespace

class BatchTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    const QStringList m_scanned{QStringLiteral("扫描页上的第一行文字"),
                                QStringLiteral("Second line of the scan")};
    const QStringList m_typed{QStringLiteral("页面自带的文字层"),
                              QStringLiteral("Typed text of the page")};
    QString m_pdf;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        qunsetenv("DISPLAY");
        // Page 1 has its own text; page 2 is a picture of text, as a scanner
        // writes it, drawn so that it renders at about 30 px a line.
        m_pdf = path(QStringLiteral("mixed.pdf"));
        QPdfWriter writer(m_pdf);
        writer.setPageSize(QPageSize(QSizeF(120, 50), QPageSize::Millimeter));
        writer.setResolution(100);
        QPainter painter(&writer);
        QFont font(chineseFont);
        font.setPixelSize(18);
        painter.setFont(font);
        painter.drawText(20, 60, m_typed[0]);
        painter.drawText(20, 100, m_typed[1]);
        writer.newPage();
        painter.drawImage(QPoint(10, 10), textPicture(m_scanned, chineseFont, 16));
        painter.end();
    }

    // Folders are read through, their files in order; a broken picture is
    // named and the rest go on; files that are no pictures are counted, not read.
    void folderWithGoodBrokenAndOtherFiles() {
        QDir(path(QStringLiteral("folder/sub"))).mkpath(QStringLiteral("."));
        QVERIFY(textPicture({QStringLiteral("第一张图片")}, chineseFont, 18)
                    .save(path(QStringLiteral("folder/a.png"))));
        QVERIFY(textPicture({QStringLiteral("Second picture")}, latinFont, 18)
                    .save(path(QStringLiteral("folder/sub/c.PNG"))));
        for (const char* name : {"folder/b.png", "folder/notes.txt"}) {
            QFile file(path(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture at all");
        }
        const Run r = run(tool, {QStringLiteral("--json"), path(QStringLiteral("folder"))});
        const QVector<QJsonObject> objects = jsonLines(r.out);
        QCOMPARE(objects.size(), 3);
        QCOMPARE(objects[0].value("file").toString(), path(QStringLiteral("folder/a.png")));
        QCOMPARE(textOf(objects[0]), QStringLiteral("第一张图片"));
        QCOMPARE(objects[1].value("file").toString(), path(QStringLiteral("folder/b.png")));
        QVERIFY(objects[1].value("error").toString().contains(QStringLiteral("无法读取图片")));
        QCOMPARE(textOf(objects[2]), QStringLiteral("Second picture"));
        QVERIFY2(r.err.contains(QStringLiteral("无法读取图片：%1").arg(path("folder/b.png"))),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("跳过文件夹中 1 个不是图片或 PDF 的文件")),
                 qPrintable(r.err));
        QCOMPARE(r.status, 1);

        // A filter of one's own; TSV rows name their file and line.
        const Run tsv =
            run(tool, {QStringLiteral("--format"), QStringLiteral("tsv"), QStringLiteral("--glob"),
                       QStringLiteral("a.*"), path(QStringLiteral("folder"))});
        QCOMPARE(tsv.status, 0);
        const QStringList fields = tsv.out.trimmed().split(u'\t');
        QCOMPARE(fields.size(), 9);
        QCOMPARE(fields[0], path(QStringLiteral("folder/a.png")));
        QCOMPARE(fields[2], QStringLiteral("1"));
        QCOMPARE(fields[8], QStringLiteral("第一张图片"));
    }

    // Each page of a PDF is a picture of the batch; a page with its own
    // text gives that text, a scanned one is read. The searchable PDF holds
    // both pages' text where a viewer (here pdftotext) finds it.
    void pdfWithAndWithoutTextLayer() {
        const QString searchable = path(QStringLiteral("searchable.pdf"));
        const Run r =
            run(tool, {QStringLiteral("--json"), QStringLiteral("--pdf"), searchable, m_pdf});
        QCOMPARE(r.status, 0);
        const QVector<QJsonObject> pages = jsonLines(r.out);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[0].value("page").toInt(), 1);
        QVERIFY(pages[0].value("textLayer").toBool());
        QCOMPARE(textOf(pages[0]), m_typed.join(u'\n'));
        QCOMPARE(pages[1].value("page").toInt(), 2);
        QVERIFY(!pages[1].contains("textLayer"));
        QCOMPARE(withoutSpaces(textOf(pages[1])), withoutSpaces(m_scanned.join(QString())));

        for (int page : {1, 2}) {
            const QStringList& drawn = page == 1 ? m_typed : m_scanned;
            QCOMPARE(withoutSpaces(pdfText(searchable, page)),
                     withoutSpaces(drawn.join(QString())));
        }
        // The typed page stays as it was, its letters vector; the scan is a picture.
        QCOMPARE(picturesOn(searchable, 1), 0);
        QCOMPARE(picturesOn(searchable, 2), 1);
        // What the user has is not replaced unless they say so.
        const Run again = run(tool, {QStringLiteral("--pdf"), searchable, m_pdf});
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.contains(QStringLiteral("已存在，未覆盖")), qPrintable(again.err));
    }

    // A scan stamped with a page number has a text layer of one short line:
    // the page is read all the same. Its searchable copy keeps the page as
    // it was and adds what was read, the number only once.
    void scanStampedWithAPageNumber() {
        const QString stamped = path(QStringLiteral("stamped.pdf"));
        {
            QPdfWriter writer(stamped);
            writer.setPageSize(QPageSize(QSizeF(120, 50), QPageSize::Millimeter));
            writer.setResolution(100);
            QPainter painter(&writer);
            painter.drawImage(QPoint(10, 10), textPicture(m_scanned, chineseFont, 16));
            QFont font(latinFont);
            font.setPixelSize(12);
            painter.setFont(font);
            painter.drawText(400, 180, QStringLiteral("- 7 -"));
        }
        const QString searchable = path(QStringLiteral("stamped-searchable.pdf"));
        const Run r =
            run(tool, {QStringLiteral("--json"), QStringLiteral("--pdf"), searchable, stamped});
        QCOMPARE(r.status, 0);
        const QVector<QJsonObject> pages = jsonLines(r.out);
        QCOMPARE(pages.size(), 1);
        QVERIFY(!pages[0].contains("textLayer"));
        QVERIFY2(withoutSpaces(textOf(pages[0])).contains(withoutSpaces(m_scanned.join(QString()))),
                 qPrintable(textOf(pages[0])));

        const QString found = withoutSpaces(pdfText(searchable, 1));
        QVERIFY2(found.contains(withoutSpaces(m_scanned.join(QString()))), qPrintable(found));
        QCOMPARE(found.count(u'7'), 1);
    }

    // A typed page with a photo on it: the photo's ink sends the page to the
    // reader, and the page's own text still stands for its lines, exact.
    void typedPageWithAPhoto() {
        const QString typed = path(QStringLiteral("photo.pdf"));
        {
            QPdfWriter writer(typed);
            writer.setPageSize(QPageSize(QSizeF(120, 90), QPageSize::Millimeter));
            writer.setResolution(100);
            QPainter painter(&writer);
            QFont font(chineseFont);
            font.setPixelSize(18);
            painter.setFont(font);
            painter.drawText(20, 40, m_typed[0]);
            painter.drawText(20, 80, m_typed[1]);
            QImage photo(300, 200, QImage::Format_RGB32);
            QRandomGenerator noise(7);
            for (int y = 0; y < photo.height(); ++y)
                for (int x = 0; x < photo.width(); ++x)
                    photo.setPixel(x, y, noise.generate() | 0xff000000u);
            painter.drawImage(QPoint(20, 110), photo);
        }
        const Run r = run(tool, {QStringLiteral("--json"), typed});
        QCOMPARE(r.status, 0);
        const QVector<QJsonObject> pages = jsonLines(r.out);
        QCOMPARE(pages.size(), 1);
        QStringList exact;
        for (const QJsonValue& line : pages[0].value("lines").toArray())
            if (line.toObject().value("confidence").toDouble() == 1.0)
                exact << line.toObject().value("text").toString();
        QCOMPARE(exact, m_typed);
    }

    // "-" reads standard input once: a picture's bytes, or a PDF's.
    void standardInput() {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(
            textPicture({QStringLiteral("来自标准输入")}, chineseFont, 18).save(&buffer, "PNG"));
        const Run picture = run(tool, {QStringLiteral("-")}, png);
        QCOMPARE(picture.out, QStringLiteral("来自标准输入\n"));
        QCOMPARE(picture.status, 0);

        QFile pdf(m_pdf);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const Run pages = run(tool, {QStringLiteral("--json"), QStringLiteral("-")}, pdf.readAll());
        QCOMPARE(jsonLines(pages.out).size(), 2);
        QCOMPARE(jsonLines(pages.out)[0].value("file").toString(), QStringLiteral("-"));
        QCOMPARE(pages.status, 0);
    }

    // Results beside their pictures, never over a file that is there.
    void besideEachFile() {
        const QString picture = path(QStringLiteral("beside.png"));
        QVERIFY(textPicture({QStringLiteral("写在旁边")}, chineseFont, 18).save(picture));
        const QString result = picture + QStringLiteral(".txt");
        const Run first = run(tool, {QStringLiteral("--beside"), picture});
        QCOMPARE(first.status, 0);
        QCOMPARE(first.out, QString());
        QFile written(result);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), QStringLiteral("写在旁边\n"));
        written.close();

        QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write("mine");
        written.close();
        const Run refused = run(tool, {QStringLiteral("--beside"), picture});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("已存在，未覆盖")), qPrintable(refused.err));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("mine"));
        written.close();

        const Run told =
            run(tool, {QStringLiteral("--beside"), QStringLiteral("--overwrite"), picture});
        QCOMPARE(told.status, 0);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), QStringLiteral("写在旁边\n"));
    }

    // Each picture of a batch has its own time limit: one that runs out is
    // named and the next is read in full.
    void timeLimitPerPicture() {
        QStringList dense;
        for (int i = 0; i < 70; ++i)
            dense << QStringLiteral("密集的文字 dense text line %1 ").arg(i).repeated(6);
        const QString big = path(QStringLiteral("dense.png"));
        QVERIFY(textPicture(dense, chineseFont, 18, 3840).save(big));
        const QString small = path(QStringLiteral("after.png"));
        QVERIFY(textPicture({QStringLiteral("限时之后")}, chineseFont, 18).save(small));
        const Run r = run(tool, {QStringLiteral("--jobs"), QStringLiteral("1"),
                                 QStringLiteral("--timeout"), QStringLiteral("3"), big, small});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("%1 识别失败：超时").arg(big)), qPrintable(r.err));
        QVERIFY2(r.out.endsWith(QStringLiteral("==> %1 <==\n限时之后\n").arg(small)),
                 qPrintable(r.out));
    }

    // The progress line is drawn on a terminal (script gives the tool one)
    // and nowhere else.
    void progressOnlyOnATerminal() {
        const QString a = path(QStringLiteral("p1.png"));
        const QString b = path(QStringLiteral("p2.png"));
        QVERIFY(textPicture({QStringLiteral("进度一")}, chineseFont, 18).save(a));
        QVERIFY(textPicture({QStringLiteral("进度二")}, chineseFont, 18).save(b));
        const Run piped = run(tool, {a, b});
        QCOMPARE(piped.status, 0);
        QVERIFY2(!piped.err.contains(QStringLiteral("张/秒")) && !piped.err.contains(u'\r'),
                 qPrintable(piped.err));

        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        QVERIFY2(!script.isEmpty(), "script (bsdutils) is missing");
        const Run terminal =
            run(script, {QStringLiteral("-qec"),
                         QStringLiteral("'%1' '%2' '%3' >/dev/null").arg(tool, a, b),
                         QStringLiteral("/dev/null")});
        QCOMPARE(terminal.status, 0);
        QVERIFY2(terminal.out.contains(QStringLiteral("2/2")), qPrintable(terminal.out));
        QVERIFY2(terminal.out.contains(QStringLiteral("张/秒")), qPrintable(terminal.out));
        QVERIFY2(terminal.out.contains(QStringLiteral("剩余")), qPrintable(terminal.out));
    }
};

VELDRA_TEST_MAIN_WITH(BatchTest, noSetUp)
#include "tst_batch.moc"
