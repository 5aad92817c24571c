// Columns of Chinese and Japanese found from the ink of pictures drawn here:
// pages of columns and a vertical title beside rows are found, rows of text
// never, however their characters happen to stand in line.
#include "engines/inkColumns.h"
#include "tests/support/textPicture.h"

#include <QtTest>

#include <QPainter>

using namespace testSupport;

namespace {

// `picture` drawn beside `title`, the title on the right, on white.
QImage besideTitle(const QImage& picture, const QImage& title) {
    QImage page(picture.width() + title.width(), std::max(picture.height(), title.height()),
                QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, picture);
    painter.drawImage(picture.width(), 0, title);
    return page;
}

const QStringList zh{QStringLiteral("设置已保存到配置文件中"),
                     QStringLiteral("今天天气很好我们去公园散步"),
                     QStringLiteral("无法关闭解压管道")};
const QStringList ja{QStringLiteral("ディレクトリが空です"),
                     QStringLiteral("プログラムのバージョンを表示する")};

} // namespace

class InkColumnsTest : public QObject {
    Q_OBJECT

private slots:
    void found_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("columns");
        QTest::newRow("Chinese columns, 16 px") << columnsPicture(zh, 16) << 3;
        QTest::newRow("Chinese columns, 28 px") << columnsPicture(zh, 28) << 3;
        // Long vowel marks and small kana stand further apart than kanji.
        QTest::newRow("Japanese columns") << columnsPicture(ja, 20) << 2;
        QTest::newRow("a vertical title beside rows")
            << besideTitle(textPicture(chineseSample, chineseFont, 16),
                           columnsPicture({QStringLiteral("配置文件说明")}, 26))
            << 1;
        QTest::newRow("Chinese rows") << textPicture(chineseSample, chineseFont, 16) << 0;
        QTest::newRow("English rows") << textPicture(englishSample, latinFont, 14) << 0;
        // Full-width characters of rows stand in line one under another.
        QTest::newRow("rows of Chinese set close")
            << textPicture({QStringLiteral("文件编辑视图"), QStringLiteral("帮助工具选项"),
                            QStringLiteral("设置窗口关于")},
                           chineseFont, 16)
            << 0;
        // One character's strokes stack as characters of a column do.
        QTest::newRow("三 and ミ within a row")
            << textPicture({QStringLiteral("第三章ミラー")}, chineseFont, 20) << 0;
        QTest::newRow("blank") << blank(200, 300) << 0;
        QTest::newRow("null") << QImage() << 0;
    }
    void found() {
        QFETCH(QImage, picture);
        QFETCH(int, columns);
        QCOMPARE(inkColumns::find(picture).size(), columns);
    }

    // Each column's box holds its ink and no other column's.
    void boxesHoldTheirColumns() {
        const QImage page = columnsPicture(zh, 20);
        QVector<QRect> found = inkColumns::find(page);
        QCOMPARE(found.size(), 3);
        std::sort(found.begin(), found.end(),
                  [](const QRect& a, const QRect& b) { return a.left() > b.left(); });
        const int pitch = 20 * 18 / 10;
        for (int c = 0; c < found.size(); ++c) {
            const int middle = page.width() - 20 - c * pitch - pitch / 2;
            QVERIFY2(found[c].left() < middle && found[c].right() > middle,
                     qPrintable(QStringLiteral("column %1 at %2..%3")
                                    .arg(c)
                                    .arg(found[c].left())
                                    .arg(found[c].right())));
            QVERIFY(found[c].width() < pitch);
            QVERIFY(found[c].height() >= zh[c].size() * 20);
        }
    }
};

QTEST_MAIN(InkColumnsTest)
#include "tst_inkColumns.moc"
