// The JSON of one recognition, as every outside interface answers with it.
#include "recognizer/ocr.h"
#include "recognizer/recognitionJson.h"
#include "tests/support/testMain.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
void noSetUp() {}
} // namespace

// Builds recognitions and lines by hand and checks the JSON made from them, so no engine runs. The
// rows of fromRecognition cover success and the four ways of ending without text; the other two
// tests cover the optional fields of a line.
class RecognitionJsonTest : public QObject {
    Q_OBJECT

private slots:
    // The columns cause, tooSmall and words go into the Recognition; error and lines are what the
    // JSON must say of it. An empty error means the key must be absent.
    void fromRecognition_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("tooSmall");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("lines");

        QTest::newRow("read") << QString() << false << QStringList{"一行", "two"} << QString() << 2;
        QTest::newRow("engine failed")
            << "离线识别失败" << false << QStringList() << "离线识别失败" << 0;
        QTest::newRow("too small") << QString() << true << QStringList() << "截图范围太小" << 0;
        // One line with empty text still counts as nothing read: it must not show up in the array,
        // and the error text must be there although cause is empty.
        QTest::newRow("nothing read")
            << QString() << false << QStringList{""} << "未识别到文字" << 0;
        // These lines have a real box, unlike the empty one above, so it is the blank text alone
        // that has to disqualify them.
        QTest::newRow("blank lines only")
            << QString() << false << QStringList{" ", "\t"} << "未识别到文字" << 0;
    }
    void fromRecognition() {
        QFETCH(QString, cause);
        QFETCH(bool, tooSmall);
        QFETCH(QStringList, words);
        QFETCH(QString, error);
        QFETCH(int, lines);
        recognizer::Recognition r;
        r.cause = cause;
        r.tooSmall = tooSmall;
        r.engine = ids::Engine::offline;
        r.reader = ids::Reader::ppocr;
        // Paired with the check below: a picture refused as too small was never timed, so its JSON
        // must have no "seconds" key rather than a 0.
        r.seconds = tooSmall ? 0 : 0.5;
        for (const QString& w : words)
            r.lines.append(LineRecord(w, w.isEmpty() ? QRect() : QRect(1, 2, 30, 10), 0.9));
        const QJsonObject o = recognitionJson::fromRecognition(r, QStringLiteral("a.png"));
        QCOMPARE(o.value("file").toString(), QStringLiteral("a.png"));
        QCOMPARE(o.value("engine").toString(), QStringLiteral("离线OCR"));
        QCOMPARE(o.value("engineId").toString(), QStringLiteral("offline"));
        QCOMPARE(o.value("error").toString(), error);
        // value() on a missing key also reads as an empty string, so only contains() tells an
        // absent error from an empty one.
        QCOMPARE(o.contains("error"), !error.isEmpty());
        QCOMPARE(o.value("lines").toArray().size(), lines);
        QCOMPARE(o.contains("seconds"), !tooSmall);
        QCOMPARE(o.value("leftMachine").toBool(), false);
        // Only the "read" row expects lines, so only there does element 0 exist to be looked at.
        if (lines) {
            const QJsonObject first = o.value("lines").toArray().at(0).toObject();
            QCOMPARE(first.value("text").toString(), QStringLiteral("一行"));
            QCOMPARE(first.value("box").toObject().value("width").toInt(), 30);
            QCOMPARE(first.value("confidence").toDouble(), 0.9);
            QCOMPARE(first.value("fromCode").toBool(), false);
            QCOMPARE(o.value("reader").toString(), QStringLiteral("PP-OCR"));
        }
    }

    // An offline reader's line: its block and its pieces with their boxes.
    void cells() {
        LineRecord line(QStringLiteral("名称： Veldra"), QRect(0, 0, 200, 20), 0.9);
        line.block = 2;
        line.cells = {{QStringLiteral("名称："), QRect(0, 0, 60, 20)},
                      {QStringLiteral("Veldra"), QRect(120, 0, 80, 20)}};
        const QJsonObject o = recognitionJson::lines({line}).at(0).toObject();
        QCOMPARE(o.value("block").toInt(), 2);
        const QJsonArray cells = o.value("cells").toArray();
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells.at(1).toObject().value("text").toString(), QStringLiteral("Veldra"));
        // 120 is the second piece's own left edge. The line starts at 0 and the first piece ends
        // at 60, so neither of those boxes could pass for it.
        QCOMPARE(cells.at(1).toObject().value("box").toObject().value("x").toInt(), 120);
    }

    // A line an engine gives without a box or a confidence has nulls there.
    void absentFiguresAreNull() {
        const QJsonObject line =
            recognitionJson::lines({LineRecord(QStringLiteral("x"))}).at(0).toObject();
        // isNull() is false for a missing key, which Qt reports as undefined. The four checks
        // therefore ask for keys that are present and hold null.
        QVERIFY(line.value("box").isNull());
        QVERIFY(line.value("confidence").isNull());
        QVERIFY(line.value("block").isNull());
        QVERIFY(line.value("cells").isNull());
        QVERIFY(!recognitionJson::compose({}).contains("file"));
    }
};

VELDRA_TEST_MAIN_WITH(RecognitionJsonTest, noSetUp)
#include "tst_recognitionJson.moc"
