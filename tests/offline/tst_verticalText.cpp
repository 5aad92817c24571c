// Columns of Chinese and Japanese from the detector's boxes: which boxes are
// columns, their order (bands top to bottom, columns right to left, a column's
// pieces top to bottom), where they go beside horizontal lines, and the
// punctuation the recogniser reads in them.
#include "engines/verticalText.h"
#include "tests/support/testMain.h"

namespace {

// Named boxes; bands read as their columns, each column its pieces' names.
struct Boxes {
    // Rectangles and names run in parallel: the numbers that bands() returns are positions in this
    // list, and read() uses them to look up the names. Add boxes through add() so the two stay in
    // step.
    QVector<QRect> rects;
    QStringList names;
    void add(const QString& name, const QRect& rect) {
        names << name;
        rects << rect;
    }
};

// Pieces of a column are joined without a separator, so "a" above "b" reads "ab". The columns of
// all bands go into one flat list: a test sees the order across bands, but not where one band
// ends.
QStringList read(const Boxes& boxes) {
    QStringList out;
    for (const verticalText::Band& band : verticalText::bands(boxes.rects))
        for (const QVector<int>& column : band.columns) {
            QString pieces;
            for (const int i : column)
                pieces += boxes.names[i];
            out << pieces;
        }
    return out;
}

} // namespace

// Needed to carry Boxes through addColumn() and QFETCH, which store values by their meta type. It
// has to stand outside the unnamed namespace and after the full definition.
Q_DECLARE_METATYPE(Boxes)

class VerticalTextTest : public QObject {
    Q_OBJECT

private slots:
    void isColumn_data() {
        QTest::addColumn<QRect>("box");
        QTest::addColumn<bool>("column");
        // The shape decides: a box twice as high as wide is a column (24 by 48), a square one is
        // not. Height alone is not enough, as the box 3 wide and 200 high shows.
        QTest::newRow("eight characters top to bottom") << QRect(0, 0, 24, 200) << true;
        QTest::newRow("two characters") << QRect(0, 0, 24, 48) << true;
        QTest::newRow("one character") << QRect(0, 0, 24, 24) << false;
        QTest::newRow("a line") << QRect(0, 0, 300, 24) << false;
        QTest::newRow("a rule, too thin to hold a character") << QRect(0, 0, 3, 200) << false;
    }
    void isColumn() {
        QFETCH(QRect, box);
        QFETCH(bool, column);
        QCOMPARE(verticalText::isColumn(box), column);
    }

    void order_data() {
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<QStringList>("columns");

        // Added out of order, with the rightmost box starting 2 pixels lower than the others and
        // being the shortest. Sorting by top edge or by length would give another order than the
        // expected one.
        Boxes page;
        page.add("left", QRect(10, 10, 24, 200));
        page.add("right", QRect(90, 12, 24, 150));
        page.add("middle", QRect(50, 10, 24, 220));
        QTest::newRow("columns right to left, whatever their lengths")
            << page << QStringList{"right", "middle", "left"};

        // The upper piece ends at y 114 and the lower one starts at 120, nearly at the same x, so
        // they are one column although the lower was added first. Box "c" reaches right up to x
        // 40, where "b" begins, and must still stay a column of its own.
        Boxes split;
        split.add("b", QRect(40, 120, 26, 120));
        split.add("a", QRect(41, 10, 24, 104));
        split.add("c", QRect(10, 12, 30, 180));
        QTest::newRow("a column found in two pieces, joined top to bottom")
            << split << QStringList{"ab", "c"};

        // Broken at a long vowel mark, the lower piece reaches below every
        // other column: it still carries on its own.
        Boxes broken;
        // The right column ends at y 150 while "bottom" runs from 136 to 266. The 6 pixel gap
        // below "top" is what ties it to its column.
        broken.add("right", QRect(90, 10, 24, 140));
        broken.add("top", QRect(40, 10, 24, 120));
        broken.add("bottom", QRect(40, 136, 24, 130));
        QTest::newRow("a column broken further down than its band")
            << broken << QStringList{"right", "topbottom"};

        // Both bands use the same x positions, 60 and 10, with 90 empty pixels between them.
        // Without the split into bands, low1 would be read as the continuation of top1.
        Boxes twoBands;
        twoBands.add("low2", QRect(10, 300, 24, 120));
        twoBands.add("top1", QRect(60, 10, 24, 200));
        twoBands.add("low1", QRect(60, 300, 24, 120));
        twoBands.add("top2", QRect(10, 10, 24, 200));
        QTest::newRow("two bands, one above the other")
            << twoBands << QStringList{"top1", "top2", "low1", "low2"};
    }
    void order() {
        QFETCH(Boxes, boxes);
        QFETCH(QStringList, columns);
        QCOMPARE(read(boxes), columns);
    }

    void beside_data() {
        QTest::addColumn<QRect>("band");
        QTest::addColumn<bool>("first");
        const QRect text(10, 10, 400, 100);
        // The lines cover y 10 to 110. The title shares that height and the heading ends at -20,
        // above it, so both are read first; the note starts at 130, below the lines, and comes
        // after them.
        QTest::newRow("a title beside the lines") << QRect(440, 10, 30, 200) << true;
        QTest::newRow("a heading above them") << QRect(100, -300, 30, 280) << true;
        QTest::newRow("a note below them") << QRect(100, 130, 30, 200) << false;
    }
    void beside() {
        QFETCH(QRect, band);
        QFETCH(bool, first);
        // One band with a single column made of the single box 0, and the band's bounds.
        const QVector<verticalText::Band> bands{{{{0}}, band}};
        QCOMPARE(verticalText::readFirst(bands, {QRect(10, 10, 400, 100)}), QVector<bool>{first});
        // With no horizontal lines to compare with, the band is read first wherever it lies, also
        // in the row where it is otherwise read last.
        QCOMPARE(verticalText::readFirst(bands, {}), QVector<bool>{true});
    }

    void strayCharacters() {
        // The column covers x 100 to 124 and y 10 to 210. A box starting at y 212 below it
        // belongs; one 90 pixels further down does not, nor does one 36 pixels to its right. The
        // last box starts at the right height and crosses the column, but its width of 200 makes
        // it a line.
        const QVector<QRect> columns{QRect(100, 10, 24, 200)};
        QVERIFY(verticalText::belongsToColumn(QRect(101, 212, 22, 20), columns));  // below it
        QVERIFY(!verticalText::belongsToColumn(QRect(160, 212, 22, 20), columns)); // beside it
        QVERIFY(!verticalText::belongsToColumn(QRect(101, 300, 22, 20), columns)); // far below
        QVERIFY(!verticalText::belongsToColumn(QRect(90, 212, 200, 20), columns)); // a line
    }

    void punctuation_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("meant");
        QTest::newRow("comma") << "无法恢复的致命错误’中止"
                               << "无法恢复的致命错误，中止";
        QTest::newRow("full stop") << "设置位置的文件属性°"
                                   << "设置位置的文件属性。";
        // The two marks together stand for one semicolon, so the pair must be handled before the
        // single quote, which on its own becomes a comma.
        QTest::newRow("semicolon") << "无法读入配置文件·’这是致命的"
                                   << "无法读入配置文件；这是致命的";
        // The same degree sign that becomes a full stop after a Chinese character stays as it is
        // after a digit, so the neighbouring text decides.
        QTest::newRow("Latin keeps its own") << "it's 10°C"
                                             << "it's 10°C";
    }
    void punctuation() {
        QFETCH(QString, read);
        QFETCH(QString, meant);
        QCOMPARE(verticalText::columnPunctuation(read), meant);
    }
};

// Runs without an application object, which is enough here because the tests handle only
// rectangles and strings and draw nothing.
QTEST_APPLESS_MAIN(VerticalTextTest)
#include "tst_verticalText.moc"
