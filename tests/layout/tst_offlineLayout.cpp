// The layouts on pictures drawn here, read by both offline readers: prose
// columns read one after the other while dialogs and tables stay rows, a
// table's cells in 表格, paragraphs joined in 合并段落, code's indentation in
// 自动 and 保留排版.
#include "engines/offlineEngine.h"
#include "engines/tesseractReader.h"
#include "layout/layoutText.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"

#include <QPainter>
#include <QRegularExpression>

namespace {

// Text placed on a white page: each piece at its x and row.
struct Piece {
    int x;
    int row;
    QString text;
    int shift = 0; // pixels down from its row
};

// Everything is measured before it is drawn, because a QImage's size is fixed when it is made. The
// margin is one pixelSize on each side, 16 px by default, and dialog() and table() count on that
// figure when they draw borders and rules over the finished picture.
QImage page(const QVector<Piece>& pieces, const QString& family = testSupport::latinFont,
            int pixelSize = 16, int rowHeight = 26) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);
    int width = 0, rows = 0;
    for (const Piece& p : pieces) {
        width = std::max(width, p.x + metrics.horizontalAdvance(p.text));
        // A shifted piece claims one more row, which is enough while the shift stays under a row's
        // height: columns(3, 11) moves its last column 22 px down, and rows are 26 px apart.
        rows = std::max(rows, p.row + 1 + (p.shift > 0 ? 1 : 0));
    }
    QImage picture(width + 2 * pixelSize, rows * rowHeight + 2 * pixelSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText() wants the baseline, so the ascent is added to the row's top. With the defaults
    // row 2 has its top at 16 + 2 * 26 = 68.
    for (const Piece& p : pieces)
        painter.drawText(pixelSize + p.x,
                         pixelSize + p.row * rowHeight + p.shift + metrics.ascent(), p.text);
    return picture;
}

// Lines of prose in columns side by side, every row shared by all columns.
const QVector<QStringList> prose{
    {"Screen text comes in many shapes", "and a reader has to take it in",
     "the order in which people read", "it, line after line and column"},
    {"after column, never jumping from", "one column into the next one in",
     "the middle of a line of text that", "the writer meant to be read whole"},
    {"Tables and dialogs are different", "because each of their rows holds",
     "a label and its value, which are", "read together from left to right"},
};

// `stagger`: each column's lines that many pixels below the last one's, as
// columns of paragraphs of their own lengths come out.
QImage columns(int count, int stagger = 0) {
    QVector<Piece> pieces;
    // Columns start 330 px apart, so a line of prose has to stay narrower than that to leave a
    // gutter. `count` can be 3 at most, as prose[c] has no fourth column. With a stagger of 11 the
    // columns begin 0, 11 and 22 px down, and their lines no longer share rows.
    for (int c = 0; c < count; ++c)
        for (int r = 0; r < prose[c].size(); ++r)
            pieces.append({c * 330, r, prose[c][r], c * stagger});
    return page(pieces);
}

// The text expected from columns(count): the whole first column, then the next one. Two columns
// give eight lines, where reading straight across would give four.
QStringList columnLines(int count) {
    QStringList out;
    for (int c = 0; c < count; ++c)
        out += prose[c];
    return out;
}

// Both the picture and the expected text are made from these rows, so a row added here is tested
// without further changes. A label must be narrower than 140 px, or its right-aligned start falls
// left of the margin.
const QVector<QPair<QString, QString>> dialogRows{{"Name:", "Veldra"},
                                                  {"Installed size:", "4 MB"},
                                                  {"Maintainer:", "the team"},
                                                  {"Homepage:", "example.org"}};

// Labels aligned right against their values, as dialogs set them; with
// `fields`, each value in a field's grey border.
QImage dialog(bool fields = false) {
    // Family and size must match what page() is given below: the label widths measured here decide
    // where each label starts, and with another font their right edges would not line up at 140.
    QFont font(testSupport::latinFont);
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    QVector<Piece> pieces;
    const int rowHeight = fields ? 34 : 26;
    for (int r = 0; r < dialogRows.size(); ++r) {
        pieces.append(
            {140 - metrics.horizontalAdvance(dialogRows[r].first), r, dialogRows[r].first});
        pieces.append({170, r, dialogRows[r].second});
    }
    QImage picture = page(pieces, testSupport::latinFont, 16, rowHeight);
    if (fields) {
        QPainter painter(&picture);
        painter.setPen(QColor(140, 140, 140));
        // The 16s are page()'s margin. A border starts at 162, 8 px left of the values at 170, and
        // 5 px above its row's top; its height of the font plus 8 leaves 3 px below the text.
        for (int r = 0; r < dialogRows.size(); ++r)
            painter.drawRect(16 + 162, 16 + r * rowHeight - 5, 180, metrics.height() + 8);
    }
    return picture;
}

// The missing section of fstab is deliberate: a reading as rows passes over it, while the table
// layout has to keep its place.
const QVector<QStringList> tableRows{{"Command", "Section", "Summary"},
                                     {"cat", "1", "concatenate files and print"},
                                     {"fstab", "", "static file system information"},
                                     {"printf", "3", "formatted output conversion"}};

// With `rules`, a line under each row and between the columns.
QImage table(bool rules = false) {
    QVector<Piece> pieces;
    // An empty cell draws nothing, so in the picture it is just a wider gap between its
    // neighbours.
    for (int r = 0; r < tableRows.size(); ++r)
        for (int c = 0; c < 3; ++c)
            if (!tableRows[r][c].isEmpty())
                pieces.append({QVector<int>{0, 150, 260}[c], r, tableRows[r][c]});
    QImage picture = page(pieces);
    if (rules) {
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        const int right = picture.width() - 4;
        const int bottom = 16 + int(tableRows.size()) * 26;
        // The loop runs one past the last row to close the table at the bottom. Rules lie 4 px
        // above the rows' tops, at 12, 38, 64, 90 and 116, and the last of these is also where the
        // vertical rules end (bottom - 4).
        for (int r = 0; r <= tableRows.size(); ++r)
            painter.drawLine(4, 16 + r * 26 - 4, right, 16 + r * 26 - 4);
        // The inner rules stand 10 px left of the second and third columns, which start at 150 and
        // 260, so that they touch no text there.
        for (const int x : {4, 16 + 140, 16 + 250, right})
            painter.drawLine(x, 12, x, bottom - 4);
    }
    return picture;
}

const QStringList codeLines{"static int total = 0;", "    total = total + step;",
                            "        step = step * 2;", "", "    return total;"};

// The blank line is not drawn but keeps its row number, which leaves an empty row before the
// return. Indentation is drawn as leading spaces, and the fixed-width font makes four of them as
// wide as four letters.
QImage code() {
    QVector<Piece> pieces;
    for (int r = 0; r < codeLines.size(); ++r)
        if (!codeLines[r].trimmed().isEmpty())
            pieces.append({0, r, codeLines[r]});
    return page(pieces, QStringLiteral("DejaVu Sans Mono"));
}

// The first three lines are one paragraph and the last two another. They are drawn at even
// distances, so no wider gap marks the break; what the picture shows of it is the short line "they
// change.".
const QStringList paragraphLines{
    "The settings are kept in one file,", "which is written whole each time", "they change.",
    "A damaged file is set aside and the", "defaults are used instead."};

QImage paragraphs() {
    QVector<Piece> pieces;
    for (int r = 0; r < paragraphLines.size(); ++r)
        pieces.append({0, r, paragraphLines[r]});
    return page(pieces);
}

LineList readWith(const QString& reader, const QImage& picture) {
    if (reader == ids::labelOf(ids::Reader::tesseract))
        return tesseractReader::ocrOffline(picture, ids::Language::en);
    const LineList lines = offlineEngine::read(picture, ids::Language::en);
    // offlineEngine can answer with another reader than PP-OCR. Such a result could pass while
    // testing the wrong one, so the run is aborted with the engine's own notice.
    if (offlineEngine::lastReader() != ids::Reader::ppocr)
        qFatal("PP-OCR did not read: %s", qUtf8Printable(offlineEngine::takeNotice()));
    return lines;
}

// Tesseract is tested in every build, PP-OCR only where it was built in, and then first. The
// labels name the data rows and tell readWith() which engine to call.
QStringList readers() {
    QStringList out{ids::labelOf(ids::Reader::tesseract)};
    if (VELDRA_PPOCR_BUILT)
        out.prepend(ids::labelOf(ids::Reader::ppocr));
    return out;
}

} // namespace

Q_DECLARE_METATYPE(ids::Layout)

class OfflineLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Columns that must split beside rows that must stay rows.
    void rowsAndColumns_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QStringList>("lines");
        QStringList dialogLines, tableLines;
        for (const auto& row : dialogRows)
            dialogLines << row.first + u' ' + row.second;
        // The filter drops empty cells before joining, so fstab's row is expected with a single
        // space: "fstab static file system information".
        for (const QStringList& row : tableRows)
            tableLines << QStringList(row).filter(QRegularExpression(".")).join(u' ');
        for (const QString& reader : readers()) {
            // Starts a data row with the reader already filled in; the caller streams the other
            // values in the order of the columns added above.
            const auto row = [&](const char* what) -> QTestData& {
                return QTest::newRow(qPrintable(reader + QStringLiteral(": ") + what)) << reader;
            };
            row("two prose columns split") << columns(2) << columnLines(2);
            row("three prose columns split") << columns(3) << columnLines(3);
            row("a dialog stays rows") << dialog() << dialogLines;
            row("a table without rules stays rows") << table() << tableLines;
            row("columns whose lines stand apart split") << columns(3, 11) << columnLines(3);
            row("a ruled table stays rows") << table(true) << tableLines;
            row("a dialog of fields stays rows") << dialog(true) << dialogLines;
        }
    }
    // Nothing tells the layout what the picture holds, so it must work out columns or rows from
    // the lines' positions. The whole text is compared, and one misread character fails the row
    // too.
    void rowsAndColumns() {
        QFETCH(QString, reader);
        QFETCH(QImage, picture);
        QFETCH(QStringList, lines);

        QCOMPARE(layoutText::text(readWith(reader, picture), ids::Layout::automatic),
                 lines.join(u'\n'));
    }

    void layouts_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<ids::Layout>("layout");
        QTest::addColumn<QString>("text");
        QStringList cells;
        // Here the empty cell stays, giving fstab two tabs in a row before its summary.
        for (const QStringList& row : tableRows)
            cells << row.join(u'\t');
        for (const QString& reader : readers()) {
            const auto row = [&](const char* what) -> QTestData& {
                return QTest::newRow(qPrintable(reader + QStringLiteral(": ") + what)) << reader;
            };
            row("表格: a cell a tab, the empty one kept")
                << table() << ids::Layout::table << cells.join(u'\n');
            // Lines within a paragraph are joined by a space and paragraphs by a newline, so five
            // lines drawn become two.
            row("合并段落: two paragraphs")
                << paragraphs() << ids::Layout::paragraphs
                << paragraphLines.mid(0, 3).join(u' ') + u'\n' + paragraphLines.mid(3).join(u' ');
            row("保留排版: indentation, and the blank line")
                << code() << ids::Layout::preserve << codeLines.join(u'\n');
            // Unlike 保留排版 above, this layout is expected to drop the blank line: four lines
            // remain, still indented by 0, 4, 8 and 4 spaces.
            row("自动: indentation")
                << code() << ids::Layout::automatic
                << QStringList(codeLines).filter(QRegularExpression("\\S")).join(u'\n');
        }
    }
    void layouts() {
        QFETCH(QString, reader);
        QFETCH(QImage, picture);
        QFETCH(ids::Layout, layout);
        QFETCH(QString, text);
        QCOMPARE(layoutText::text(readWith(reader, picture), layout), text);
    }
};

VELDRA_TEST_MAIN_WITH(OfflineLayoutTest, [] {})
#include "tst_offlineLayout.moc"
