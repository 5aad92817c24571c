// veldra-ocr's batches against input made to break them: damaged, locked,
// oversized and endless PDFs, links that lead nowhere or somewhere else,
// FIFOs, files that go or change while the batch runs, folders that take no
// file, and names that would forge lines or steer the terminal. Each case
// gives one clear message that names the file and the cause, the rest of the
// batch is read, the exit code says something failed, and nothing hangs.
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"
#include "tests/support/toolRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace testSupport;

namespace {

void noSetUp() {}

const QString tool = QStringLiteral(VELDRA_BIN_DIR "/veldra-ocr");
const QString readText = QStringLiteral("Hello batch");

struct PdfPage {
    int width = 200;
    int height = 100;
    QByteArray content;
    bool deflate = false;
};

// A PDF of `pages` in Helvetica, its cross-reference table exact; `locked`
// adds an encryption dictionary whose user password is not the empty one.
QByteArray pdf(const QVector<PdfPage>& pages, bool locked = false) {
    QVector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                {},
                                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArrayList kids;
    for (const PdfPage& page : pages) {
        QByteArray contents;
        if (!page.content.isEmpty()) {
            const QByteArray data = page.deflate ? qCompress(page.content, 9).mid(4) : page.content;
            objects << "<< /Length " + QByteArray::number(data.size()) +
                           (page.deflate ? " /Filter /FlateDecode" : "") + " >>\nstream\n" + data +
                           "\nendstream";
            contents = " /Contents " + QByteArray::number(objects.size()) + " 0 R";
        }
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(page.width) +
                       ' ' + QByteArray::number(page.height) +
                       "] /Resources << /Font << /F1 3 0 R >> >>" + contents + " >>";
        kids << QByteArray::number(objects.size()) + " 0 R";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids.join(' ') + "] /Count " +
                 QByteArray::number(pages.size()) + " >>";
    QByteArray trailer;
    if (locked) {
        objects << "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray("ab").repeated(32) +
                       "> /U <" + QByteArray("cd").repeated(32) + "> /P -4 >>";
        const QByteArray id = "<" + QByteArray("01").repeated(16) + ">";
        trailer =
            " /Encrypt " + QByteArray::number(objects.size()) + " 0 R /ID [" + id + ' ' + id + ']';
    }
    QByteArray out = "%PDF-1.4\n";
    QVector<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int table = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R" +
           trailer + " >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

PdfPage textPage(const QByteArray& text) {
    PdfPage page;
    page.width = 300;
    page.content = "BT /F1 24 Tf 20 40 Td (" + text + ") Tj ET";
    return page;
}

void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray picture() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    textPicture({readText}, latinFont, 22).save(&buffer, "PNG");
    return png;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Waits until the tool reads its standard input: it has listed what came
// before "-" by then. False when that cannot be seen (the kernel hides it).
bool readingInput(const QProcess& process) {
    const QString wchan = QStringLiteral("/proc/%1/wchan").arg(process.processId());
    return QTest::qWaitFor([&] { return contentOf(wchan).contains("pipe_read"); }, 20000);
}

// One hostile case: what it puts in its folder, how the tool is run there,
// and what must hold afterwards (an empty answer when it does).
struct Case {
    std::function<void(const QString& dir)> setUp;
    QStringList arguments; // relative to the case's folder
    int status = 1;
    QStringList said; // each on standard error
    std::function<QString(const QString& dir, const Run& run)> check;
    std::function<void(const QString& dir, QProcess& tool)> during;
    bool noBigFiles = false; // written files over 0 bytes fail (as a read-only folder does)
    bool restRead = false;   // good.png beside the hostile file is read
};

using Cases = QVector<std::pair<const char*, Case>>;

Cases hostileCases() {
    const QByteArray good = picture();
    Cases cases;

    Case cut;
    cut.setUp = [good](const QString& dir) {
        const QByteArray whole = pdf({textPage("one"), textPage("two")});
        put(dir + "/cut.pdf", whole.left(whole.size() / 3));
        put(dir + "/good.png", good);
    };
    cut.arguments = QStringList{"cut.pdf", "good.png"};
    cut.said = QStringList{"cut.pdf：无法打开 PDF（文件损坏或不是 PDF）"};
    cut.restRead = true;
    cases.append({"truncated PDF", cut});

    Case locked = cut;
    locked.setUp = [good](const QString& dir) {
        put(dir + "/locked.pdf", pdf({textPage("secret")}, true));
        put(dir + "/good.png", good);
    };
    locked.arguments = QStringList{"locked.pdf", "good.png"};
    locked.said = QStringList{"locked.pdf：PDF 有打开密码，无法读取"};
    cases.append({"encrypted PDF", locked});

    Case huge = cut;
    huge.setUp = [good](const QString& dir) {
        PdfPage page;
        page.width = page.height = 100000;
        put(dir + "/huge.pdf", pdf({page}));
        put(dir + "/good.png", good);
    };
    huge.arguments = QStringList{"huge.pdf", "good.png"};
    huge.said =
        QStringList{"huge.pdf：第 1 页太大（100000 × 100000 点，PDF 页面每边最多 14400 点）"};
    cases.append({"page of 100000 x 100000 points", huge});

    // Millions of drawing commands in a few kilobytes: the page's time runs
    // out, the next picture is read in full.
    Case bomb = cut;
    bomb.setUp = [good](const QString& dir) {
        PdfPage page;
        page.width = page.height = 600;
        page.content = QByteArray("0 0 600 600 re f\n").repeated(1'000'000);
        page.deflate = true;
        put(dir + "/bomb.pdf", pdf({page}));
        put(dir + "/good.png", good);
    };
    bomb.arguments = QStringList{"--timeout", "6", "bomb.pdf", "good.png"};
    bomb.said = QStringList{"bomb.pdf：第 1 页 6 秒内没有画完，已放弃"};
    cases.append({"page that never finishes drawing", bomb});

    Case pages;
    pages.setUp = [](const QString& dir) {
        QVector<PdfPage> all;
        for (int i = 1; i <= 1000; ++i)
            all << textPage("Page " + QByteArray::number(i));
        put(dir + "/pages.pdf", pdf(all));
    };
    pages.arguments = QStringList{"--json", "pages.pdf"};
    pages.status = 0;
    pages.check = [](const QString&, const Run& r) {
        const QVector<QJsonObject> lines = jsonLines(r.out);
        if (lines.size() != 1000)
            return QStringLiteral("%1 pages came out").arg(lines.size());
        const QJsonObject last = lines.last();
        const QString text =
            last.value("lines").toArray().at(0).toObject().value("text").toString();
        return last.value("page").toInt() == 1000 && text == QStringLiteral("Page 1000")
                   ? QString()
                   : QStringLiteral("last page: %1").arg(text);
    };
    cases.append({"a thousand pages", pages});

    Case loop;
    loop.setUp = [good](const QString& dir) {
        put(dir + "/folder/sub/good.png", good);
        QFile::link(QStringLiteral("b"), dir + "/folder/a");
        QFile::link(QStringLiteral("a"), dir + "/folder/b");
        QFile::link(QStringLiteral("."), dir + "/folder/sub/self");
        QFile::link(QStringLiteral(".."), dir + "/folder/sub/up");
    };
    loop.arguments = QStringList{"folder"};
    loop.restRead = true;
    loop.said = QStringList{"folder/a：符号链接指向不存在的文件或绕成了圈，已跳过",
                            "folder/b：符号链接指向不存在的文件或绕成了圈，已跳过"};
    cases.append({"folder with symlink loops", loop});

    Case fifo = cut;
    fifo.setUp = [good](const QString& dir) {
        QDir().mkpath(dir);
        ::mkfifo(QFile::encodeName(dir + "/fifo.png").constData(), 0600);
        put(dir + "/good.png", good);
    };
    fifo.arguments = QStringList{"fifo.png", "good.png"};
    fifo.said = QStringList{"无法读取图片：fifo.png（不是普通文件）"};
    cases.append({"FIFO named as a picture", fifo});

    // Listed, then gone or cut short before they are read: the tool is held
    // on its standard input ("-") meanwhile.
    Case gone;
    gone.setUp = [](const QString& dir) {
        put(dir + "/gone.pdf", pdf({textPage("gone")}));
        put(dir + "/shrunk.pdf", pdf({textPage("first"), textPage("second")}));
    };
    gone.arguments = QStringList{"gone.pdf", "shrunk.pdf", "-"};
    auto held = std::make_shared<bool>(false);
    gone.during = [held](const QString& dir, QProcess& tool) {
        *held = readingInput(tool);
        QFile::remove(dir + "/gone.pdf");
        put(dir + "/shrunk.pdf", pdf({textPage("first")}));
    };
    gone.said = QStringList{"gone.pdf", "（文件不存在）"};
    gone.check = [held](const QString&, const Run& r) {
        if (*held && !r.err.contains(QStringLiteral("gone.pdf：无法打开 PDF（文件不存在）")))
            return QStringLiteral("the vanished PDF is not named as gone");
        if (*held && !r.err.contains(QStringLiteral("shrunk.pdf：没有第 2 页")))
            return QStringLiteral("the shortened PDF is not named");
        return r.out.contains(readText) ? QString() : QStringLiteral("standard input not read");
    };
    cases.append({"files that vanish or change mid-run", gone});

    // A link where a result would go is never written through, with or
    // without --overwrite; what it points to stays as it was.
    Case dangling;
    dangling.setUp = [good](const QString& dir) {
        put(dir + "/out/a.png", good);
        QDir().mkpath(dir + "/victim");
        QFile::link(QStringLiteral("../victim/new.txt"), dir + "/out/a.png.txt");
    };
    dangling.arguments = QStringList{"--beside", "out/a.png"};
    dangling.said = QStringList{"out/a.png.txt 已存在，未覆盖（--overwrite 可覆盖）"};
    dangling.check = [](const QString& dir, const Run&) {
        return QFileInfo::exists(dir + "/victim/new.txt") ? QStringLiteral("written through")
                                                          : QString();
    };
    cases.append({"--beside onto a dangling link", dangling});

    Case linked;
    linked.setUp = [good](const QString& dir) {
        put(dir + "/out/a.png", good);
        put(dir + "/victim/mine.txt", "mine");
        QFile::link(QStringLiteral("../victim/mine.txt"), dir + "/out/a.png.txt");
    };
    linked.arguments = QStringList{"--beside", "--overwrite", "out/a.png"};
    linked.status = 0;
    linked.check = [](const QString& dir, const Run&) {
        if (contentOf(dir + "/victim/mine.txt") != "mine")
            return QStringLiteral("written through the link");
        const QFileInfo result(dir + "/out/a.png.txt");
        return !result.isSymLink() && contentOf(result.filePath()).startsWith("Hello")
                   ? QString()
                   : QStringLiteral("the result did not replace the link");
    };
    cases.append({"--beside --overwrite onto a link", linked});

    Case pdfLink;
    pdfLink.setUp = [good](const QString& dir) {
        put(dir + "/good.png", good);
        put(dir + "/victim/mine.pdf", "mine");
        QFile::link(QStringLiteral("victim/mine.pdf"), dir + "/out.pdf");
    };
    pdfLink.arguments = QStringList{"--overwrite", "--pdf", "out.pdf", "good.png"};
    pdfLink.said = QStringList{"out.pdf 是符号链接，不写到它指向的文件"};
    pdfLink.check = [](const QString& dir, const Run&) {
        return contentOf(dir + "/victim/mine.pdf") == "mine" ? QString()
                                                             : QStringLiteral("written through");
    };
    cases.append({"--pdf --overwrite onto a link", pdfLink});

    // Read-only for a user; for root (who writes anyway) a file size limit
    // of nothing makes every write fail the same way.
    Case readOnly;
    readOnly.setUp = [good](const QString& dir) {
        put(dir + "/ro/a.png", good);
        put(dir + "/ro/b.png", good);
        QFile::setPermissions(dir + "/ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    readOnly.arguments = QStringList{"--beside", "ro/a.png", "ro/b.png"};
    readOnly.noBigFiles = true;
    readOnly.check = [](const QString&, const Run& r) {
        for (const char* name : {"ro/a.png.txt", "ro/b.png.txt"})
            if (!r.err.contains(QStringLiteral("无法写入 %1：没有访问权限").arg(name)) &&
                !r.err.contains(QStringLiteral("无法写入 %1：文件大小超出系统限制").arg(name)))
                return QStringLiteral("%1 not named with its cause").arg(name);
        return QString();
    };
    cases.append({"--beside into a read-only folder", readOnly});

    // Names that would forge a line, clear the screen or reorder the text:
    // shown as escapes in messages and TSV, exact in JSON.
    const QString goodName = QStringLiteral("good\t\u202Eone\x1b[2J.png");
    const QString badName = QStringLiteral("bad\nveldra-ocr: fake\x1b]0;T\a.png");
    Case tsv;
    tsv.setUp = [good, goodName, badName](const QString& dir) {
        put(dir + "/names/" + goodName, good);
        put(dir + "/names/" + badName, "broken");
    };
    tsv.arguments = QStringList{"--format", "tsv", "names"};
    tsv.said = QStringList{"无法读取图片：names/bad\\nveldra-ocr: fake\\x1b]0;T\\x07.png（"};
    tsv.check = [](const QString&, const Run& r) {
        return r.out.startsWith(QStringLiteral("names/good\\t\\u202eone\\x1b[2J.png\t"))
                   ? QString()
                   : QStringLiteral("TSV row: %1").arg(r.out.left(80));
    };
    cases.append({"names with controls, TSV", tsv});

    Case json = tsv;
    json.arguments = QStringList{"--json", "names"};
    json.check = [goodName](const QString&, const Run& r) {
        const QVector<QJsonObject> lines = jsonLines(r.out);
        return lines.size() == 2 && lines[1].value("file").toString() == "names/" + goodName
                   ? QString()
                   : QStringLiteral("JSON file names differ");
    };
    cases.append({"names with controls, JSON", json});
    return cases;
}

} // namespace

class BatchHostileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Cases m_cases;

private slots:
    void initTestCase() {
        qunsetenv("DISPLAY");
        m_cases = hostileCases();
    }

    void hostileInput_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < m_cases.size(); ++i)
            QTest::newRow(m_cases[i].first) << i;
    }
    void hostileInput() {
        QFETCH(int, index);
        const Case& c = m_cases[index].second;
        const QString dir = m_dir.filePath(QStringLiteral("case%1").arg(index));
        QVERIFY(QDir().mkpath(dir));
        c.setUp(dir);
        QDir::setCurrent(dir);
        const QByteArray input = c.arguments.contains("-") ? picture() : QByteArray();
        const auto during = [&](QProcess& p) {
            if (c.during)
                c.during(dir, p);
        };
        // bash ignores SIGXFSZ and sets the size limit, then runs the tool.
        const QStringList limited =
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\""), tool} +
            c.arguments;
        const Run r = c.noBigFiles ? run(QStringLiteral("bash"), limited, input, during)
                                   : run(tool, c.arguments, input, during);
        QDir::setCurrent(m_dir.path());
        // The read-only folder is removed with the rest.
        QFile::setPermissions(dir + "/ro", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        const QString both = r.out + r.err;
        QVERIFY2(r.status == c.status,
                 qPrintable(QStringLiteral("exit %1: %2").arg(r.status).arg(r.err)));
        for (const QString& said : c.said)
            QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // Nothing from outside reaches the terminal raw, Poppler's own
        // complaints included.
        QVERIFY2(!both.contains(u'\x1b') && !both.contains(u'\u202e') && !both.contains(u'\a'),
                 qPrintable(both.left(400)));
        QVERIFY2(!r.err.contains(QStringLiteral("Error:")), qPrintable(r.err));
        // Every line on standard error is one message of ours.
        for (const QString& line : r.err.split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(line.startsWith(QStringLiteral("veldra-ocr: ")), qPrintable(line));
        if (c.restRead)
            QVERIFY2(r.out.contains(readText), qPrintable(r.out));
        if (c.check) {
            const QString problem = c.check(dir, r);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }
};

VELDRA_TEST_MAIN_WITH(BatchHostileTest, noSetUp)
#include "tst_batchHostile.moc"
