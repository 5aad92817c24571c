// The four layouts of the offline readers' lines, on lines as the readers
// give them (blocks, cells, boxes), and the online engines' lines untouched.
#include "layout/charAdvance.h"
#include "layout/layoutText.h"
#include "layout/textPlaces.h"
#include "tests/support/testMain.h"

namespace {

// Lines built the way the readers give them: each row its cells, the line's
// text their texts joined by a space and its box their union.
struct Lines {
    LineList lines;
    // A row of `block`: cells of (text, x, width), at y, 20 px high.
    Lines& row(int block, int y, const QVector<QPair<QString, QPair<int, int>>>& cells) {
        LineRecord line;
        for (const auto& c : cells) {
            const QRect box(c.second.first, y, c.second.second, 20);
            line.cells.append({c.first, box});
            line.box |= box;
            line.words += (line.words.isEmpty() ? QString() : QStringLiteral(" ")) + c.first;
        }
        line.block = block;
        line.confidence = 0.9;
        lines << line;
        return *this;
    }
    // A line of text starting at x, 8 px a character (monospaced).
    Lines& mono(int block, int y, int x, const QString& text) {
        return row(block, y, {{text, {x, 8 * int(text.size()) + 4}}});
    }
};

QPair<QString, QPair<int, int>> cell(const QString& text, int x, int width) {
    return {text, {x, width}};
}

// Code: four spaces an indent, a blank line between two blocks.
Lines code() {
    Lines l;
    l.mono(0, 10, 10, "def main(args):")
        .mono(0, 32, 42, "for name in args:")
        .mono(0, 54, 74, "print(name)")
        .mono(1, 98, 42, "return 0;")
        .mono(1, 120, 42, "count = count + 1;");
    return l;
}

Lines dialog() {
    Lines l;
    l.row(0, 10, {cell("Name:", 60, 48), cell("Veldra", 130, 60)})
        .row(0, 40, {cell("Installed size:", 10, 98), cell("4 MB", 130, 40)})
        .row(0, 70, {cell("Maintainer:", 30, 78), cell("the team", 130, 70)});
    return l;
}

// Two prose columns: the first paragraph runs on from the foot of the left
// column to the head of the right one; the heading below the columns starts
// afresh.
Lines columns() {
    Lines l;
    l.row(0, 10, {cell("The reader takes the boxes of", 10, 300)})
        .row(0, 32, {cell("a page in the order a person", 10, 300)})
        .row(1, 10, {cell("would read them, column by", 340, 300)})
        .row(1, 32, {cell("column.", 340, 60)})
        .row(2, 90, {cell("Tables stay rows.", 10, 160)});
    return l;
}

Lines table() {
    Lines l;
    l.row(0, 10, {cell("Command", 10, 70), cell("Section", 200, 60), cell("Summary", 300, 70)})
        .row(0, 35,
             {cell("ls", 10, 20), cell("1", 200, 10), cell("list directory contents", 300, 180)})
        .row(0, 60, {cell("fstab", 10, 45), cell("list of file systems", 300, 160)})
        .row(0, 85,
             {cell("printf", 10, 50), cell("3", 200, 10), cell("formatted output", 300, 130)})
        .row(1, 140, {cell("Page 1 of 3", 10, 90)});
    return l;
}

// A code read from a QR code comes first, without a block.
Lines withCode() {
    Lines l = dialog();
    l.lines.prepend(LineRecord(QStringLiteral("https://example.org"), QRect(), -1, true));
    return l;
}

} // namespace

Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(ids::Layout)
Q_DECLARE_METATYPE(QVector<TextCell>)

class LayoutTextTest : public QObject {
    Q_OBJECT

private slots:
    void layouts_data() {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<ids::Layout>("layout");
        QTest::addColumn<QString>("text");
        using L = ids::Layout;

        QTest::newRow("自动: code keeps its indentation")
            << code() << L::automatic
            << "def main(args):\n    for name in args:\n        print(name)\n    return 0;\n"
               "    count = count + 1;";
        QTest::newRow("保留排版: code, a blank line between blocks")
            << code() << L::preserve
            << "def main(args):\n    for name in args:\n        print(name)\n\n    return 0;\n"
               "    count = count + 1;";
        QTest::newRow("合并段落: code stays lines")
            << code() << L::paragraphs
            << "def main(args):\n    for name in args:\n        print(name)\n    return 0;\n"
               "    count = count + 1;";
        QTest::newRow("表格: code, one cell a line")
            << code() << L::table
            << "def main(args):\nfor name in args:\nprint(name)\n\nreturn 0;\ncount = count + 1;";

        QTest::newRow("自动: a dialog as read, no padding")
            << dialog() << L::automatic
            << "Name: Veldra\nInstalled size: 4 MB\nMaintainer: the team";
        QTest::newRow("合并段落: a dialog's rows stay rows")
            << dialog() << L::paragraphs
            << "Name: Veldra\nInstalled size: 4 MB\nMaintainer: the team";
        QTest::newRow("表格: label and value in two cells")
            << dialog() << L::table
            << "Name:\tVeldra\nInstalled size:\t4 MB\nMaintainer:\tthe team";

        QTest::newRow("自动: columns one after the other")
            << columns() << L::automatic
            << "The reader takes the boxes of\na page in the order a person\n"
               "would read them, column by\ncolumn.\nTables stay rows.";
        QTest::newRow("合并段落: a paragraph runs on into the next column")
            << columns() << L::paragraphs
            << "The reader takes the boxes of a page in the order a person would read them, "
               "column by column.\nTables stay rows.";

        QTest::newRow("表格: an empty cell keeps its place; blocks an empty row apart")
            << table() << L::table
            << "Command\tSection\tSummary\nls\t1\tlist directory contents\n"
               "fstab\t\tlist of file systems\nprintf\t3\tformatted output\n\nPage 1 of 3";
        QTest::newRow("自动: a table's rows as read")
            << table() << L::automatic
            << "Command Section Summary\nls 1 list directory contents\n"
               "fstab list of file systems\nprintf 3 formatted output\nPage 1 of 3";

        QTest::newRow("a QR code's text comes first, as it is")
            << withCode() << L::table
            << "https://example.org\n\nName:\tVeldra\nInstalled size:\t4 MB\nMaintainer:\tthe team";
    }
    void layouts() {
        QFETCH(Lines, lines);
        QFETCH(ids::Layout, layout);
        QFETCH(QString, text);
        QCOMPARE(layoutText::text(lines.lines, layout), text);
    }

    // An online engine's lines have neither blocks nor cells: every layout
    // gives them as the service did, a line each.
    void onlineLinesStayAsTheyAre() {
        const LineList lines{LineRecord(QStringLiteral("第一行")),
                             LineRecord(QStringLiteral("    indented")),
                             LineRecord(QStringLiteral("a\tb"))};
        for (const ids::Layout layout : ids::allLayouts())
            QCOMPARE(layoutText::text(lines, layout), joinLines(lines));
        QCOMPARE(layoutText::text({}, ids::Layout::table), QString());
    }

    // 截图翻译's paragraphs and their places: a dialog's rows apart, each
    // over its row; a paragraph on into the next column, translated whole,
    // each column's place holding its share; an online engine's lines
    // joined by the paragraph rules, in one place without a box.
    void placesToTranslate() {
        const textPlaces::Placed dialogPlaced = textPlaces::of(dialog().lines);
        QCOMPARE(dialogPlaced.paragraphs,
                 (QStringList{"Name: Veldra", "Installed size: 4 MB", "Maintainer: the team"}));
        QCOMPARE(dialogPlaced.places.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(dialogPlaced.places[i].box, dialog().lines[i].box);
            // The ground goes over the label and the value, not between.
            QCOMPARE(dialogPlaced.places[i].ink, (QVector<QRect>{dialog().lines[i].cells[0].box,
                                                                 dialog().lines[i].cells[1].box}));
            QCOMPARE(dialogPlaced.places[i].pieces, (QVector<textPlaces::Piece>{{i, 0, 1}}));
        }

        const textPlaces::Placed columnsPlaced = textPlaces::of(columns().lines);
        const QString runOn = "The reader takes the boxes of a page in the order a person would "
                              "read them, column by column.";
        QCOMPARE(columnsPlaced.paragraphs, (QStringList{runOn, "Tables stay rows."}));
        QCOMPARE(columnsPlaced.places.size(), 3);
        QCOMPARE(columnsPlaced.places[0].box, QRect(10, 10, 300, 42));
        QCOMPARE(columnsPlaced.places[1].box, QRect(340, 10, 300, 42));
        QCOMPARE(columnsPlaced.places[2].box, QRect(10, 90, 160, 20));
        QCOMPARE(columnsPlaced.places[0].ink, QVector<QRect>{QRect(10, 10, 300, 42)});
        QStringList shares;
        for (const textPlaces::Place& place : columnsPlaced.places)
            for (const textPlaces::Piece& piece : place.pieces)
                shares << textPlaces::pieceOf(columnsPlaced.paragraphs[piece.paragraph], piece);
        QCOMPARE(shares, (QStringList{"The reader takes the boxes of a page in the order a person",
                                      "would read them, column by column.", "Tables stay rows."}));
        // Its translation is cut near the same share, at a mark, and the
        // shares together give it whole.
        const QString translated =
            QStringLiteral("读者按照人阅读的顺序，一栏接一栏地获取页面的方框。");
        const textPlaces::Piece left = columnsPlaced.places[0].pieces[0];
        const textPlaces::Piece right = columnsPlaced.places[1].pieces[0];
        QCOMPARE(left.to, right.from);
        QCOMPARE(textPlaces::pieceOf(translated, left) + textPlaces::pieceOf(translated, right),
                 translated);
        QVERIFY(std::abs(textPlaces::pieceOf(translated, left).size() -
                         left.to * translated.size()) <= 3);
        // An English one at a space near it.
        const QString english = QStringLiteral("one two three four five six seven eight nine ten");
        QCOMPARE(textPlaces::pieceOf(english, {0, 0, 0.5}),
                 QStringLiteral("one two three four five"));
        QCOMPARE(textPlaces::pieceOf(english, {0, 0.5, 1}),
                 QStringLiteral("six seven eight nine ten"));

        const textPlaces::Placed online =
            textPlaces::of({LineRecord(QStringLiteral("a line that wraps")),
                            LineRecord(QStringLiteral("on here."))});
        QCOMPARE(online.paragraphs, QStringList{"a line that wraps on here."});
        QCOMPARE(online.places.size(), 1);
        QVERIFY(online.places[0].box.isNull());

        // Code: a line each, its indentation left out of what is translated.
        const textPlaces::Placed codePlaced = textPlaces::of(code().lines);
        QCOMPARE(codePlaced.paragraphs.size(), 5);
        QCOMPARE(codePlaced.paragraphs[2], QStringLiteral("print(name)"));
        QCOMPARE(codePlaced.places[2].box, code().lines[2].box);
    }

    // A heading across the columns of a table, in a row of its own, does not
    // join them.
    void headingAcrossColumns() {
        Lines l;
        l.row(0, 10, {cell("Packages installed on this machine today", 10, 400)});
        for (int r = 0; r < 4; ++r)
            l.row(0, 35 + 25 * r,
                  {cell(QStringLiteral("pkg%1").arg(r), 10, 50), cell("1.0", 200, 30)});
        const QVector<QStringList> rows = layoutText::table(l.lines);
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0], QStringList{"Packages installed on this machine today"});
        QCOMPARE(rows[3], (QStringList{"pkg2", "1.0"}));
    }

    void monospaced_data() {
        QTest::addColumn<QVector<TextCell>>("cells");
        QTest::addColumn<bool>("code");
        QTest::addColumn<bool>("monospaced");
        const auto pieces = [](const QStringList& texts, const QVector<int>& widths) {
            QVector<TextCell> out;
            for (int i = 0; i < texts.size(); ++i)
                out.append({texts[i], QRect(0, 20 * i, widths[i], 18)});
            return out;
        };
        const QStringList six{"int x = 0;",  "return value;",     "if (a == b) {",
                              "count += 1;", "static inline int", "#define MAX_LEN 256"};
        QVector<int> fixed;
        for (const QString& t : six)
            fixed << 8 * int(t.size()) + 6;
        QTest::newRow("monospaced widths") << pieces(six, fixed) << false << true;
        // The same texts as a proportional font sets them: i, l and spaces
        // narrow, m and w wide.
        QTest::newRow("proportional widths")
            << pieces(six, {61, 97, 88, 78, 113, 150}) << false << false;
        // A space lost in one line and two added in another: code still.
        QVector<int> misread = fixed;
        misread[1] += 16;
        misread[4] -= 8;
        QTest::newRow("code read with spaces lost") << pieces(six, misread) << true << true;
        QTest::newRow("Chinese is never code")
            << pieces({"设置已保存到配置文件中", "今天天气很好", "我们去公园散步吧"},
                      {220, 120, 160})
            << true << false;
        QTest::newRow("too few pieces")
            << pieces({"int x;", "return 0;"}, {54, 78}) << true << false;
    }
    void monospaced() {
        QFETCH(QVector<TextCell>, cells);
        QFETCH(bool, code);
        QFETCH(bool, monospaced);
        const charAdvance::Measure m = charAdvance::of(cells, code);
        QCOMPARE(m.monospaced, monospaced);
        if (monospaced)
            QVERIFY2(std::abs(m.advance - 8) < 0.6, qPrintable(QString::number(m.advance)));
    }
};

VELDRA_TEST_MAIN_NOAPP(LayoutTextTest)
#include "tst_layoutText.moc"
