// What Tesseract is given to read: rules painted over, and the columns of a
// page whose lines stand apart, on pictures of blocks standing for text.
#include "engines/pageColumns.h"
#include "engines/ruleLines.h"
#include "tests/support/testMain.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int text = 12; // the height of a line of "text"

QImage paper(int width, int height) {
    QImage picture(width, height, QImage::Format_Grayscale8);
    picture.fill(255);
    return picture;
}

// A line of "text" at (x, y), `width` wide: glyphs 7 px wide, 2 apart.
void line(QImage& picture, int x, int y, int width) {
    QPainter painter(&picture);
    for (int g = x; g + 7 <= x + width; g += 9)
        painter.fillRect(g, y, 7, text, Qt::black);
}

// Lines of a column from `top`, one every `pitch` pixels.
void column(QImage& picture, int x, int top, int width, int lines, int pitch = 20) {
    for (int l = 0; l < lines; ++l)
        line(picture, x, top + l * pitch, width);
}

int darkIn(const QImage& picture, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

} // namespace

Q_DECLARE_METATYPE(QVector<QRect>)

class PageInkTest : public QObject {
    Q_OBJECT

private slots:
    // Rules go; what may be text, or a filled area, stays.
    void rules() {
        QImage picture = paper(400, 200);
        line(picture, 20, 20, 100);
        {
            QPainter painter(&picture);
            painter.setPen(QColor(120, 120, 120));
            painter.drawLine(10, 40, 390, 40);                 // a rule under a row
            painter.drawLine(200, 10, 200, 190);               // a column's rule
            painter.drawRect(220, 60, 150, 24);                // a field
            painter.fillRect(20, 120, 200, 22, Qt::black);     // a selected row
            painter.fillRect(30, 125, 7, text, Qt::white);     // its text
            painter.fillRect(20, 160, 2 * text, 2, Qt::black); // a long dash
        }
        line(picture, 230, 66, 60);
        const QImage erased = ruleLines::erased(picture, text);
        QCOMPARE(darkIn(erased, QRect(10, 39, 181, 3)), 0);
        QCOMPARE(darkIn(erased, QRect(199, 10, 3, 30)), 0);
        QCOMPARE(darkIn(erased, QRect(218, 58, 154, 28)),
                 darkIn(picture, QRect(230, 66, 60, text)));
        QCOMPARE(darkIn(erased, QRect(20, 20, 100, text)),
                 darkIn(picture, QRect(20, 20, 100, text)));
        QCOMPARE(erased.copy(20, 120, 200, 22), picture.copy(20, 120, 200, 22));
        QCOMPARE(darkIn(erased, QRect(20, 160, 2 * text, 2)), 2 * 2 * text);
        // Nothing to go: the picture as it was.
        QImage plain = paper(300, 100);
        column(plain, 10, 10, 200, 3);
        QCOMPARE(ruleLines::erased(plain, text), plain);
    }

    // Columns whose lines stand apart are read apart; lines that line up
    // (a table, aligned columns, a comment after code) stay one part.
    void parts_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QVector<QRect>>("expected");
        const QRect whole(0, 0, 700, 240);
        {
            QImage p = paper(700, 240);
            column(p, 20, 20, 300, 8);
            column(p, 360, 30, 300, 8, 22);
            QTest::newRow("two columns at heights of their own")
                << p << QVector<QRect>{QRect(20, 0, 295, 240), QRect(360, 0, 295, 240)};
        }
        {
            QImage p = paper(700, 240);
            column(p, 20, 20, 300, 8);
            column(p, 360, 20, 300, 8);
            QTest::newRow("columns whose lines line up") << p << QVector<QRect>{whole};
        }
        {
            QImage p = paper(700, 240);
            line(p, 20, 10, 600);
            column(p, 20, 60, 300, 8);
            column(p, 360, 70, 300, 7, 22);
            QTest::newRow("a heading over two columns")
                << p
                << QVector<QRect>{QRect(0, 10, 700, text), QRect(20, 60, 295, 154),
                                  QRect(360, 60, 295, 154)};
        }
        {
            QImage p = paper(700, 240);
            for (int l = 0; l < 6; ++l) {
                line(p, 20, 20 + 20 * l, 200);
                if (l % 2 == 0)
                    line(p, 400, 20 + 20 * l, 120); // a comment after the code
            }
            QTest::newRow("code with comments after some lines") << p << QVector<QRect>{whole};
        }
        {
            QImage p = paper(700, 240);
            column(p, 20, 20, 600, 4);
            column(p, 20, 110, 600, 4); // a paragraph gap under a line's height
            QTest::newRow("paragraphs one above the other") << p << QVector<QRect>{whole};
        }
    }
    void parts() {
        QFETCH(QImage, picture);
        QFETCH(QVector<QRect>, expected);
        QCOMPARE(pageColumns::lineHeight(picture), text);
        QCOMPARE(pageColumns::parts(picture, text), expected);
    }
};

VELDRA_TEST_MAIN_WITH(PageInkTest, [] {})
#include "tst_pageInk.moc"
