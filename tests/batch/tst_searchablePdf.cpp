// The searchable PDF's text layer as a viewer (pdftotext) reads it back.
#include "batch/searchablePdf.h"
#include "tests/support/testMain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

void noSetUp() {}

} // namespace

// The page is a blank picture with hand-made lines, so no recognition runs and any difference
// comes from writing the PDF or reading it back.
class SearchablePdfTest : public QObject {
    Q_OBJECT

private slots:
    // Characters beyond the first plane (rare ideographs, emoji) come back
    // as they were, each line its own, beside those of the first plane.
    void charactersBeyondTheFirstPlane() {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("page.png"));
        QImage white(400, 200, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(white.save(picture));

        batchRun::Result result;
        result.item.name = picture;
        result.item.nativePath = QFile::encodeName(picture);
        // The call returns the picture and fills in its resolution through the pointer.
        result.picture = batchRun::pictureOf(result.item, &result.dpi);
        QVERIFY(!result.picture.bytes.isEmpty());
        const QStringList lines{QStringLiteral("生僻字𠀋与𠂉"), QStringLiteral("笑😀哭😢"),
                                QStringLiteral("plain 中文 text")};
        // Rows start at y 20, 70 and 120, each 30 high, so they never overlap and the last ends at
        // 150, inside the 200 high page.
        for (int i = 0; i < lines.size(); ++i)
            result.lines.append(LineRecord(lines[i], QRect(20, 20 + 50 * i, 300, 30), 1.0));

        SearchablePdf pdf;
        pdf.add(result);
        const QString out = dir.filePath(QStringLiteral("out.pdf"));
        pdf.write(out);

        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // A missing tool fails the test instead of skipping it.
        QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is missing");
        QProcess reader;
        reader.start(pdftotext, {out, QStringLiteral("-")});
        // This is also false when the program could not start.
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(reader.exitCode(), 0);
        QStringList found =
            QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // pdftotext ends a page with a form feed, which is left as a piece of its own after the
        // last line break.
        found.removeAll(QStringLiteral("\f"));
        // The reader works out spaces from glyph positions, so they are dropped on both sides;
        // characters, line count and order must still match.
        for (QString& line : found)
            line.remove(u' ');
        QStringList expected = lines;
        for (QString& line : expected)
            line.remove(u' ');
        QCOMPARE(found, expected);
    }
};

VELDRA_TEST_MAIN_WITH(SearchablePdfTest, noSetUp)
#include "tst_searchablePdf.moc"
