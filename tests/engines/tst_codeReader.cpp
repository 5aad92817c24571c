// QR codes and barcodes in a region: alone, beside text, damaged, light on
// dark, and merged with an engine's lines.
#include "engines/codeReader.h"
#include "tests/support/codePicture.h"
#include "tests/support/lineWords.h"
#include "tests/support/testMain.h"

#include <QFont>
#include <QImage>
#include <QPainter>

// Draws pictures in memory, has codeReader::read find the codes in them, and checks the returned
// texts, their order and the place of the first code. Each _data slot fills a table, and the slot
// of the same name runs once for each row. The pictures come from qr and region, so a row knows
// both the text and the rectangle it was drawn at. The merge and counting tests need no picture:
// they build their records with lines and pass them to codeReader directly. LineList is registered
// here because the merge table carries it in columns.
Q_DECLARE_METATYPE(LineList)

using testSupport::words;

namespace {

QImage qr(const QString& text) {
    return testSupport::codePicture(text);
}

// A screen-like region of `size` with the codes at their places and some text.
QImage region(QSize size, const QVector<QPair<QPoint, QImage>>& codes, const QString& text = {}) {
    QImage out(size, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill has to come before any drawing. It also
    // gives each code the white margin around it.
    out.fill(Qt::white);
    QPainter p(&out);
    for (const auto& [at, code] : codes)
        p.drawImage(at, code);
    if (!text.isEmpty()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(18);
        p.setFont(font);
        p.setPen(QColor(0x1f, 0x1f, 0x1f));
        // Text keeps to the right half: in a region 560 px wide it starts at x = 280, so a code
        // beside it has to end before that.
        p.drawText(QRect(size.width() / 2, 10, size.width() / 2 - 10, size.height() - 20),
                   Qt::AlignLeft | Qt::TextWordWrap, text);
    }
    return out;
}

const QString address = QStringLiteral("https://example.org/build?id=2026&view=full");

// All records made by one call share the same box, as the lines of one code do. The default null
// box stands for a line without a position.
LineList lines(const QStringList& words, const QRect& box = {}, bool fromCode = false) {
    LineList out;
    for (const QString& w : words)
        out.append(LineRecord{w, box, fromCode ? 1.0 : -1.0, fromCode});
    return out;
}

} // namespace

class CodeReaderTest : public QObject {
    Q_OBJECT

private slots:
    // The texts are listed in the order read has to return them. Rows that expect nothing give a
    // null rectangle, which readsCodes then doesn't look at.
    void readsCodes_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QRect>("placed"); // where the first code was drawn

        const QImage code = qr(address);
        const QString& url = address;
        QTest::newRow("alone") << region({260, 260}, {{{30, 30}, code}}) << QStringList{url}
                               << QRect(QPoint(30, 30), code.size());
        QTest::newRow("beside text")
            << region({560, 260}, {{{20, 40}, code}},
                      QStringLiteral("second line 2026\n构建完成，共 3 个文件"))
            << QStringList{url} << QRect(QPoint(20, 40), code.size());

        // A scratch across a fifth of the symbol, clear of the finder squares.
        QImage damaged = code;
        // In a symbol 200 px wide and high this whitens x 60 to 139 and y 80 to 119, about 8% of
        // its area. The temporary painter ends with the statement, before the picture is drawn
        // into a region, and painting detaches the copy, so `code` stays whole for later rows.
        QPainter(&damaged).fillRect(damaged.width() * 3 / 10, damaged.height() * 2 / 5,
                                    damaged.width() * 2 / 5, damaged.height() / 5, Qt::white);
        QTest::newRow("damaged") << region({260, 260}, {{{30, 30}, damaged}}) << QStringList{url}
                                 << QRect(QPoint(30, 30), code.size());

        // The margin is inverted along with the code, so the light modules stand on an all-dark
        // ground.
        QImage dark = region({260, 260}, {{{30, 30}, code}});
        dark.invertPixels();
        QTest::newRow("light on dark")
            << dark << QStringList{url} << QRect(QPoint(30, 30), code.size());

        const QImage bar = testSupport::codePicture(QStringLiteral("VELDRA-2026-X"), 2,
                                                    ZXing::BarcodeFormat::Code128);
        QTest::newRow("barcode") << region({bar.width() + 60, 120}, {{{30, 30}, bar}})
                                 << QStringList{QStringLiteral("VELDRA-2026-X")}
                                 << QRect(QPoint(30, 30), bar.size());

        // Line breaks split; escapes and direction overrides never reach a terminal.
        const QImage steering = qr(QStringLiteral("WIFI:S:lab;;\r\nsecond\x1b[2J line\u202e"
                                                  "end"));
        // CR LF counts as one break, with no empty line between the two texts. Only the escape
        // character and the override go; the printable "[2J" after the escape stays.
        QTest::newRow("several lines, control characters")
            << region({300, 300}, {{{30, 30}, steering}})
            << QStringList{QStringLiteral("WIFI:S:lab;;"), QStringLiteral("second[2J lineend")}
            << QRect(QPoint(30, 30), steering.size());

        const QImage second = qr(QStringLiteral("第二个"));
        // The code at y = 250 is drawn first but expected last, so the order has to come from
        // position and not from drawing.
        QTest::newRow("two codes, top one first")
            << region({260, 480}, {{{30, 250}, code}, {{60, 20}, second}})
            << QStringList{QStringLiteral("第二个"), url} << QRect(QPoint(60, 20), second.size());

        // Crowded pictures: every code, not the first few.
        QVector<QPair<QPoint, QImage>> nine;
        QStringList nineTexts;
        // Three columns and three rows, 70 px apart: i = 5 lands at (150, 80). Filling row by row
        // makes the loop order the expected reading order.
        for (int i = 0; i < 9; ++i) {
            const QString text = QStringLiteral("small code %1").arg(i);
            nine.append(
                {{10 + (i % 3) * 70, 10 + (i / 3) * 70}, testSupport::codePicture(text, 2)});
            nineTexts << text;
        }
        QTest::newRow("nine small codes") << region({220, 220}, nine) << nineTexts
                                          << QRect(QPoint(10, 10), nine.first().second.size());
        QVector<QPair<QPoint, QImage>> big;
        QStringList bigTexts;
        for (int i = 0; i < 4; ++i) {
            // Enough text for the largest version (40): 177 modules of 2 px.
            const QString text = QString::number(i) + QString(1800, QChar(u'A' + i));
            // The modules span 177 * 2 = 354 px, so a step of 370 leaves just 16 px from one
            // symbol to the next.
            big.append({{8 + (i % 2) * 370, 8 + (i / 2) * 370}, testSupport::codePicture(text, 2)});
            bigTexts << text;
        }
        QTest::newRow("four of the largest version at 2 px a module")
            << region({750, 750}, big) << bigTexts
            << QRect(QPoint(8, 8), big.first().second.size());

        QTest::newRow("text only")
            << region({560, 200}, {},
                      QStringLiteral("|||| ||| |||| ■■ □□ ▌▌▐▐ __ -- == second line 2026"))
            << QStringList{} << QRect();

        // Half the height goes, over the full width: rows 100 to 249 of 300. QR error correction
        // restores about 30% at best, so no text can be recovered and none may be returned.
        QImage ruined = code;
        QPainter(&ruined).fillRect(0, ruined.height() / 3, ruined.width(), ruined.height() / 2,
                                   Qt::white);
        QTest::newRow("ruined: nothing, no guess")
            << region({260, 260}, {{{30, 30}, ruined}}) << QStringList{} << QRect();
    }

    void readsCodes() {
        QFETCH(QImage, picture);
        QFETCH(QStringList, expected);
        QFETCH(QRect, placed);
        const LineList read = codeReader::read(picture);
        QCOMPARE(words(read), expected);
        for (const LineRecord& line : read) {
            QVERIFY(line.fromCode);
            QCOMPARE(line.confidence, 1.0);
        }
        if (!read.isEmpty()) {
            // Corners are found to within a module or two.
            const QRect box = read.front().box;
            // A code of 200 px at (30, 30) allows a box within 22 to 237 each way and at least 101
            // px wide. The lower bound keeps a point or a sliver inside the code from passing.
            QVERIFY2(placed.adjusted(-8, -8, 8, 8).contains(box) &&
                         box.width() * 2 > placed.width(),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(box.x())
                                    .arg(box.y())
                                    .arg(box.width())
                                    .arg(box.height())));
        }
    }

    void mergesWithText_data() {
        QTest::addColumn<LineList>("codes");
        QTest::addColumn<LineList>("text");
        QTest::addColumn<QStringList>("expected");

        const QRect codeBox(10, 10, 100, 100);
        const LineList code = lines({QStringLiteral("https://example.org")}, codeBox, true);
        const LineList text = lines({QStringLiteral("second line")}, QRect(150, 20, 200, 20));
        QTest::newRow("no code: the answer as it is")
            << LineList{} << text << QStringList{QStringLiteral("second line")};
        // Nothing recognised is expected as one empty text, not as an empty list, and has to
        // survive the merge when there is no code. Beside a code, in the next row, it disappears.
        QTest::newRow("no code, no text: still nothing recognised")
            << LineList{} << emptyResult() << QStringList{QString()};
        QTest::newRow("a code alone")
            << code << emptyResult() << QStringList{QStringLiteral("https://example.org")};
        QTest::newRow("code before text")
            << code << text
            << QStringList{QStringLiteral("https://example.org"), QStringLiteral("second line")};
        // The code covers 10 to 109 each way. The noise, x 20 to 99 and y 40 to 59, lies wholly
        // inside and goes; "touching" starts at x = 100, overlaps by 10 px and stays.
        QTest::newRow("noise read inside the code dropped, boxless lines kept")
            << code
            << lines({QStringLiteral("回回口")}, QRect(20, 40, 80, 20)) +
                   lines({QStringLiteral("no box")}) +
                   lines({QStringLiteral("touching")}, QRect(100, 50, 100, 20))
            << QStringList{QStringLiteral("https://example.org"), QStringLiteral("no box"),
                           QStringLiteral("touching")};
    }

    void mergesWithText() {
        QFETCH(LineList, codes);
        QFETCH(LineList, text);
        QFETCH(QStringList, expected);
        QCOMPARE(words(codeReader::withCodes(codes, text)), expected);
    }

    void countsCodesNotLines() {
        const LineList twoCodes =
            lines({QStringLiteral("a"), QStringLiteral("b")}, QRect(0, 0, 50, 50), true) +
            lines({QStringLiteral("c")}, QRect(60, 0, 50, 50), true) +
            lines({QStringLiteral("text")}, QRect(0, 60, 50, 10));
        // Three lines come from codes, but "a" and "b" share a box and count once; "c" has its own
        // box, and "text" is not from a code.
        QCOMPARE(codeReader::codeCount(twoCodes), 2);
        QCOMPARE(codeReader::codeCount(lines({QStringLiteral("text")})), 0);
    }
};

VELDRA_TEST_MAIN_WITH(CodeReaderTest, [] {})

#include "tst_codeReader.moc"
