// Reading order from the boxes' places: prose columns split, rows that line up
// across a gap (tables, dialogs) kept as rows.
#include "engines/readingOrder.h"
#include "tests/support/testMain.h"

namespace {

// Named boxes; a layout reads as its rows, each row the names left to right.
struct Layout {
    // Parallel to `names`: the box at index i belongs to the name at index i. `read` turns the
    // indices it gets back into names through this, so `add` has to append to both.
    QVector<QRect> boxes;
    QStringList names;
    void add(const QString& name, const QRect& box) {
        names << name;
        boxes << box;
    }
    // `count` lines of a column of text at x, from y, `width` wide (every
    // third line shorter, as prose lines end), named prefix1, prefix2…
    void column(const QString& prefix, int x, int y, int width, int count, int pitch = 26) {
        for (int i = 0; i < count; ++i)
            add(prefix + QString::number(i + 1),
                QRect(x, y + i * pitch, i % 3 == 2 ? width * 2 / 3 : width, 20));
    }
};

// Flattens the blocks into one list of rows, so a case checks the order of rows and what each row
// holds, but not where one block ends and the next begins.
QStringList read(const Layout& layout) {
    QStringList rows;
    for (const readingOrder::Block& block : readingOrder::blocks(layout.boxes))
        for (const QVector<int>& row : block.rows) {
            QStringList names;
            for (int i : row)
                names << layout.names[i];
            rows << names.join(u' ');
        }
    return rows;
}

QStringList names(const QString& prefix, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << prefix + QString::number(i);
    return out;
}

} // namespace

// QTest::addColumn and QFETCH carry values as QVariant, which needs the type declared at global
// scope.
Q_DECLARE_METATYPE(Layout)

class ReadingOrderTest : public QObject {
    Q_OBJECT

private slots:
    void order_data() {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QStringList>("rows");

        Layout two;
        two.column("L", 10, 10, 380, 6);
        two.column("R", 430, 10, 380, 6);
        QTest::newRow("two prose columns on one grid") << two << names("L", 6) + names("R", 6);

        Layout three;
        three.column("A", 10, 10, 250, 5);
        three.column("B", 290, 10, 250, 5);
        three.column("C", 570, 10, 250, 5);
        QTest::newRow("three prose columns")
            << three << names("A", 5) + names("B", 5) + names("C", 5);

        Layout page;
        page.add("H", QRect(10, 10, 500, 30));
        page.column("L", 10, 70, 380, 4);
        page.column("R", 430, 70, 380, 4);
        page.add("C", QRect(10, 200, 300, 18));
        QTest::newRow("heading, columns and a caption")
            << page << QStringList{"H"} + names("L", 4) + names("R", 4) + QStringList{"C"};

        // PP-OCR's boxes hold a margin beside the ink: the gutter between
        // them is narrower than a line.
        Layout grown;
        grown.column("L", 10, 10, 426, 6, 22);
        grown.column("R", 446, 12, 426, 6, 22);
        QTest::newRow("grown boxes, a narrow gutter") << grown << names("L", 6) + names("R", 6);

        // The usual gap between lines is judged within a column, even when
        // the columns overlap and the caption lies far below.
        Layout spread;
        spread.add("H", QRect(12, 13, 612, 28));
        spread.column("L", 10, 60, 426, 6, 22);
        spread.column("R", 446, 65, 426, 6, 22);
        spread.add("C", QRect(365, 471, 157, 20));
        QTest::newRow("heading, columns and a caption far below")
            << spread << QStringList{"H"} + names("L", 6) + names("R", 6) + QStringList{"C"};

        Layout offset;
        offset.column("L", 10, 10, 200, 5);
        offset.column("R", 260, 23, 200, 5);
        QTest::newRow("columns whose lines do not line up")
            << offset << names("L", 5) + names("R", 5);

        Layout dialog;
        const QStringList labels{"名称：", "Path:", "Size:", "Modified:"};
        for (int i = 0; i < labels.size(); ++i) {
            dialog.add(QStringLiteral("K%1").arg(i + 1), QRect(10, 10 + i * 30, 40 + 10 * i, 20));
            dialog.add(QStringLiteral("V%1").arg(i + 1), QRect(140, 10 + i * 30, 300, 20));
        }
        QTest::newRow("label and value dialog")
            << dialog << QStringList{"K1 V1", "K2 V2", "K3 V3", "K4 V4"};

        Layout table;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                table.add(QStringLiteral("%1%2").arg(QChar(u'a' + c)).arg(r + 1),
                          QRect(10 + c * 160, 10 + r * 28, 60 + 17 * ((r + c) % 3), 20));
        QTest::newRow("table without rules")
            << table << QStringList{"a1 b1 c1", "a2 b2 c2", "a3 b3 c3", "a4 b4 c4"};

        Layout wide;
        for (int r = 0; r < 3; ++r) {
            wide.add(QStringLiteral("n%1").arg(r + 1), QRect(10, 10 + r * 28, 120, 20));
            wide.add(QStringLiteral("d%1").arg(r + 1), QRect(200, 10 + r * 28, 500, 20));
        }
        QTest::newRow("table with a long description column")
            << wide << QStringList{"n1 d1", "n2 d2", "n3 d3"};

        Layout single;
        single.column("P", 10, 10, 600, 3);
        single.column("Q", 10, 120, 600, 3);
        QTest::newRow("one column, two paragraphs") << single << names("P", 3) + names("Q", 3);

        // Tesseract reads a raised mark as a word of its own: it stays in
        // its line, between its neighbours.
        Layout mark;
        mark.add("a", QRect(10, 10, 60, 20));
        mark.add("star", QRect(80, 11, 8, 8));
        mark.add("b", QRect(100, 10, 60, 20));
        mark.add("next", QRect(10, 40, 150, 20));
        QTest::newRow("a raised mark in its line") << mark << QStringList{"a star b", "next"};

        // Code whose two longest lines reach past a wide gap: their ends
        // are no column.
        Layout ends;
        ends.add("c1", QRect(10, 10, 150, 20));
        ends.add("c2", QRect(10, 36, 300, 20));
        ends.add("t2", QRect(340, 36, 150, 20));
        ends.add("c3", QRect(10, 62, 260, 20));
        ends.add("c4", QRect(10, 88, 300, 20));
        ends.add("t4", QRect(340, 88, 60, 20));
        ends.add("c5", QRect(10, 114, 120, 20));
        QTest::newRow("the ends of two long lines")
            << ends << QStringList{"c1", "c2 t2", "c3", "c4 t4", "c5"};

        QTest::newRow("nothing") << Layout() << QStringList();
    }
    void order() {
        QFETCH(Layout, layout);
        QFETCH(QStringList, rows);
        QCOMPARE(read(layout), rows);
    }
};

VELDRA_TEST_MAIN_NOAPP(ReadingOrderTest)
#include "tst_readingOrder.moc"
