// Detected boxes cut where a gutter runs through them, trimmed to their ink,
// and a line found twice kept once.
#include "engines/gutterSplit.h"
#include "tests/support/testMain.h"

namespace {

// A box's columns from a picture of them: '#' ink, '.' blank.
QVector<bool> columns(const QString& drawn) {
    // True stands for a blank column, not for ink, which is the sense gutterSplit::spans() takes.
    QVector<bool> blank;
    for (QChar c : drawn)
        blank << (c == u'.');
    return blank;
}

using Spans = QVector<gutterSplit::Span>;

} // namespace

Q_DECLARE_METATYPE(Spans)

class GutterSplitTest : public QObject {
    Q_OBJECT

private slots:
    void spans_data() {
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<int>("height");
        QTest::addColumn<Spans>("spans");
        // Height 10: a gutter is 12 blank columns or more, 3 are kept beside the ink.
        QTest::newRow("a line with word gaps stays whole")
            << "..##.##..###...####.#.." << 10 << Spans{{0, 23}};
        // Ink ends at 10 and starts again at 24, a gap of 14. Three blank columns are kept on each
        // side, giving 13 and 21; the outer ends would be -1 and 35 and are held to the box, 0 and
        // 34. A span's right end is exclusive.
        QTest::newRow("two columns' lines found as one")
            << "..####.###..............#####.##.." << 10 << Spans{{0, 13}, {21, 34}};
        // The gap is 11 columns, one under the limit of 12.
        QTest::newRow("a gap just short of a gutter") << "##...........##" << 10 << Spans{{0, 15}};
        QTest::newRow("a gap of exactly a gutter")
            << "##............##" << 10 << Spans{{0, 5}, {11, 16}};
        QTest::newRow("three columns")
            << "###..............###..............###" << 10 << Spans{{0, 6}, {14, 23}, {31, 37}};
        // Ink runs from 20 to 27, so the span is 17 to 30: the long blank on the left is cut, and
        // one column on the right.
        QTest::newRow("a box reaching into the gutter is trimmed")
            << "....................####.##...." << 10 << Spans{{17, 30}};
        QTest::newRow("a box without ink stays whole") << "........" << 10 << Spans{{0, 8}};
        QTest::newRow("Chinese characters set wide apart stay one line")
            << "###....###....###....###" << 20 << Spans{{0, 24}};
    }
    void spans() {
        QFETCH(QString, drawn);
        QFETCH(int, height);
        QFETCH(Spans, spans);
        const Spans got = gutterSplit::spans(columns(drawn), height);
        // Copied into pairs of ints for the failure message.
        QVector<QPair<int, int>> shown;
        for (const auto& s : got)
            shown << qMakePair(s.left, s.right);
        QVERIFY2(got == spans, qPrintable(QTest::toString(shown)));
    }

    void kept_data() {
        QTest::addColumn<QVector<QRect>>("boxes");
        QTest::addColumn<QVector<bool>>("kept");
        QTest::newRow("lines of two columns")
            << QVector<QRect>{{10, 10, 400, 20}, {440, 10, 400, 20}, {10, 32, 400, 20}}
            << QVector<bool>{true, true, true};
        // The second box spans 441 to 633 and 14 to 28, wholly inside the first, and is dropped.
        // The third ends at 417, left of both, and stays.
        QTest::newRow("a line seen by two tiles, once with its neighbour's")
            << QVector<QRect>{{435, 12, 200, 20}, {441, 14, 192, 14}, {11, 12, 406, 20}}
            << QVector<bool>{true, false, true};
        // Of two equal boxes the earlier one is kept.
        QTest::newRow("the same box twice")
            << QVector<QRect>{{0, 0, 50, 20}, {0, 0, 50, 20}} << QVector<bool>{true, false};
        // The boxes share 8 of their 24 rows, which is too little to count as one line.
        QTest::newRow("lines that overlap a little")
            << QVector<QRect>{{0, 0, 300, 24}, {0, 16, 300, 24}} << QVector<bool>{true, true};
    }
    // The result holds one flag for each box, in the order of the boxes.
    void kept() {
        QFETCH(QVector<QRect>, boxes);
        QFETCH(QVector<bool>, kept);
        QCOMPARE(gutterSplit::kept(boxes), kept);
    }
};

VELDRA_TEST_MAIN_NOAPP(GutterSplitTest)
#include "tst_gutterSplit.moc"
