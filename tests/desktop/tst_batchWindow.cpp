// 批量识别 as a user works it: files and folders dropped on the window, the
// batch read while the window goes on, 取消, every result exported.
#include "flows/operationGate.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"
#include "tests/support/widgets.h"
#include "ui/batchWindow.h"

#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QUrl>

using namespace testSupport;

namespace {

// Handed to the test main at the end of the file, because these tests need nothing prepared before
// they run.
void noSetUp() {}

// A drop of `paths` on the window, as a file manager's drag ends there.
void drop(QWidget* window, const QStringList& paths) {
    // Both events below keep only a pointer to this data, so it has to live until the second one
    // has been handled.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = window->rect().center();
    // A real drag delivers a drop only after the window has accepted the enter, so that is sent
    // and checked first. sendEvent calls the handlers directly, so each answer can be read on the
    // next line.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &dropped);
    QVERIFY(dropped.isAccepted());
}

// The cell must already have an item: QTableWidget returns null for one never set, and this reads
// its text unchecked.
QString cell(QTableWidget* table, int row, int column) {
    return table->item(row, column)->text();
}

} // namespace

// Qt Test runs every slot on this one object, so the folder, the gate and the choice carry over
// from test to test. The tests therefore use different file names and leave the choice as they
// found it.
class BatchWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    OperationGate m_gate;
    RecognitionChoice m_choice;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The window gets the gate itself and a function that looks up m_choice when called, so a test
    // can change the engine without building a new window. Both belong to the test object, so the
    // window must not outlive it.
    std::unique_ptr<BatchWindow> window() {
        auto made = std::make_unique<BatchWindow>(m_gate, [this] { return m_choice; });
        made->show();
        return made;
    }

private slots:
    // Dropped folder and file, read; a broken one named in its row; the
    // chosen row's text below; each export has every result.
    void dropReadAndExport() {
        QDir(path(QStringLiteral("shots"))).mkpath(QStringLiteral("."));
        QVERIFY(textPicture({QStringLiteral("第一张截图"), QStringLiteral("第二行文字")},
                            chineseFont, 18)
                    .save(path(QStringLiteral("shots/a.png"))));
        QVERIFY(textPicture({QStringLiteral("Second shot")}, latinFont, 18)
                    .save(path(QStringLiteral("shots/b.png"))));
        // The name ends in .png but the content is no picture, so the file gets a row and fails
        // only when it is read.
        QFile broken(path(QStringLiteral("shots/c.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("no picture");
        broken.close();
        QFile notes(path(QStringLiteral("shots/notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        const QString single = path(QStringLiteral("single.png"));
        QVERIFY(textPicture({QStringLiteral("单独一张")}, chineseFont, 18).save(single));

        const auto w = window();
        // The folder's pictures come first, by name, then the single file: a, b, c and single are
        // rows 0 to 3. notes.txt gets no row, only the mention in the message.
        drop(w.get(), {path(QStringLiteral("shots")), single});
        auto* table = widget<QTableWidget>(w.get(), "batchList");
        QCOMPARE(table->rowCount(), 4);
        QVERIFY(widget<QLabel>(w.get(), "batchMessage")->text().contains(QStringLiteral("跳过")));

        QSignalSpy finished(w.get(), &BatchWindow::finished);
        widget<QPushButton>(w.get(), "batchStart")->click();
        // Checked before the event loop runs again, while the batch is certainly still under way.
        QVERIFY(widget<QPushButton>(w.get(), "batchCancel")->isEnabled());
        QVERIFY(finished.wait(120000));
        QCOMPARE(cell(table, 0, 1), QStringLiteral("完成"));
        // The picture has two lines but the cell shows just the first; the full text is checked
        // through the selected row below.
        QCOMPARE(cell(table, 0, 2), QStringLiteral("第一张截图"));
        QCOMPARE(cell(table, 1, 2), QStringLiteral("Second shot"));
        QCOMPARE(cell(table, 2, 1), QStringLiteral("失败"));
        QVERIFY(cell(table, 2, 2).contains(QStringLiteral("无法读取图片")));
        QCOMPARE(cell(table, 3, 2), QStringLiteral("单独一张"));
        table->selectRow(0);
        QCOMPARE(widget<QPlainTextEdit>(w.get(), "batchText")->toPlainText(),
                 QStringLiteral("第一张截图\n第二行文字\n"));
        // Row 2 failed, yet it does not count as waiting, so there is nothing left to start.
        QVERIFY(!widget<QPushButton>(w.get(), "batchStart")->isEnabled()); // nothing waits
        QVERIFY(widget<QPushButton>(w.get(), "batchExport")->isEnabled());
        // To look at: VELDRA_SHOTS=FOLDER keeps a picture of the window there.
        if (const QString shots = qEnvironmentVariable("VELDRA_SHOTS"); !shots.isEmpty())
            QVERIFY(w->grab().save(shots + QStringLiteral("/batchWindow.png")));

        const QString json = path(QStringLiteral("all.jsonl"));
        w->exportTo(json, batchFormat::Format::json);
        QFile exported(json);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        // Without trimming, a newline at the end would add an empty fifth piece to the split.
        const QList<QByteArray> objects = exported.readAll().trimmed().split('\n');
        QCOMPARE(objects.size(), 4);
        QVERIFY(objects[2].contains("\"error\""));
        const QString tsv = path(QStringLiteral("all.tsv"));
        w->exportTo(tsv, batchFormat::Format::tsv);
        QFile rows(tsv);
        QVERIFY(rows.open(QIODevice::ReadOnly));
        // The first picture's text has a line break of its own, so a total of 5 also shows that it
        // is not written as a raw newline.
        QCOMPARE(rows.readAll().count('\n'), 1 + 4); // the header and a row a line

        const QString pdf = path(QStringLiteral("all.pdf"));
        // The PDF's outcome arrives as a signal whose first argument tells success, so the spy is
        // set up before the export begins.
        QSignalSpy exportedPdf(w.get(), &BatchWindow::exported);
        w->exportPdf(pdf);
        QVERIFY(exportedPdf.wait(60000));
        QVERIFY(exportedPdf.front().front().toBool());
        QProcess pdftotext;
        // The dash sends the extracted text to standard output. If the tool is not installed,
        // nothing starts and the wait below fails the test.
        pdftotext.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                        {pdf, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(60000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        for (const char* line : {"第一张截图", "Second shot", "单独一张"})
            QVERIFY2(text.contains(QString::fromUtf8(line)), qPrintable(text));
    }

    // 取消 ends the batch soon: what had not started is marked cancelled,
    // and a later 开始识别 reads the rest.
    void cancelStopsTheRest() {
        // Thirty pictures of thirty lines each keep the batch busy long enough for the cancel to
        // find rows still waiting.
        QStringList lines;
        for (int i = 0; i < 30; ++i)
            lines << QStringLiteral("一整屏的文字，让每张图片都要读一会儿 %1").arg(i);
        const QImage screen = textPicture(lines, chineseFont, 16, 1900);
        QStringList files;
        for (int i = 0; i < 30; ++i) {
            files << path(QStringLiteral("screen-%1.png").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(screen.save(files.back()));
        }
        const auto w = window();
        w->addPaths(files);
        auto* table = widget<QTableWidget>(w.get(), "batchList");
        QSignalSpy finished(w.get(), &BatchWindow::finished);
        widget<QPushButton>(w.get(), "batchStart")->click();
        // Waiting for the first row proves that the cancel comes in the middle of the batch, with
        // one result already there to keep.
        QTRY_VERIFY_WITH_TIMEOUT(cell(table, 0, 1) == QStringLiteral("完成"), 120000);
        widget<QPushButton>(w.get(), "batchCancel")->click();
        QVERIFY(finished.wait(60000));
        // How many rows are cancelled depends on the machine's speed, so only more than zero is
        // asked for.
        int cancelled = 0;
        for (int row = 0; row < table->rowCount(); ++row)
            cancelled += cell(table, row, 1) == QStringLiteral("已取消") ? 1 : 0;
        QVERIFY2(cancelled > 0, "nothing was cancelled");
        QVERIFY(!widget<QPushButton>(w.get(), "batchCancel")->isEnabled());
        // What was cancelled is read at the next start; what was read stays.
        widget<QPushButton>(w.get(), "batchStart")->click();
        // The same spy now waits for a second signal. Up to 29 rows can be left, hence the longer
        // limit.
        QVERIFY(finished.wait(240000));
        for (int row = 0; row < table->rowCount(); ++row)
            QCOMPARE(cell(table, row, 1), QStringLiteral("完成"));
    }

    // An online engine would send every picture: the user is asked first,
    // and a no sends nothing.
    void onlineEngineAsksFirst() {
        m_choice.engine = ids::Engine::baidu;
        const QString picture = path(QStringLiteral("online.png"));
        QVERIFY(textPicture({QStringLiteral("不发送")}, chineseFont, 18).save(picture));
        const auto w = window();
        w->addPaths({picture});
        // Must exist before the click, since the question is answered while the click is still
        // being handled.
        MessageBoxWatcher boxes; // answers no
        widget<QPushButton>(w.get(), "batchStart")->click();
        QCOMPARE(boxes.titles(), QStringList{QStringLiteral("批量识别")});
        QVERIFY(boxes.boxes().front().text.contains(QStringLiteral("百度OCR")));
        // After the no, the batch is not running, the gate is free and the row still waits, so it
        // could be started later.
        QVERIFY(!w->running());
        QVERIFY(!m_gate.busy());
        QCOMPARE(cell(widget<QTableWidget>(w.get(), "batchList"), 0, 1), QStringLiteral("等待"));
        m_choice.engine = ids::Engine::offline;
    }
};

VELDRA_TEST_MAIN_WITH(BatchWindowTest, noSetUp)
#include "tst_batchWindow.moc"
