// The screen-text bench's scores: thresholds are chosen on these figures.
#include "bench/textScore.h"
#include "tests/support/testMain.h"

class TextScoreTest : public QObject {
    Q_OBJECT

private slots:
    void scores_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("truth");
        QTest::addColumn<QVector<int>>("expected"); // character errors, word errors, glued, split

        QTest::newRow("glued") << "secondline 2026"
                               << "second line 2026" << QVector<int>{0, 2, 1, 0};
        QTest::newRow("wrongly split") << "sec ond line"
                                       << "second line" << QVector<int>{0, 2, 0, 1};
        QTest::newRow("line breaks are spaces") << "second\nline"
                                                << "second line" << QVector<int>{0, 0, 0, 0};
        QTest::newRow("a line lost is no glued word")
            << "first line"
            << "first line\nsecond line\nthird line" << QVector<int>{19, 4, 0, 0};
        QTest::newRow("full-width forms and Chinese punctuation")
            << "ＡＢＣ，“引号”。"
            << "ABC,\"引号\"." << QVector<int>{0, 0, 0, 0};
        QTest::newRow("spacing beside Chinese is style")
            << "使用GNU的 tar"
            << "使用 GNU 的 tar" << QVector<int>{0, 0, 0, 0};
        QTest::newRow("a space between two Chinese characters")
            << "计算 并校验"
            << "计算并校验" << QVector<int>{0, 0, 0, 1};
        QTest::newRow("Chinese wrapped across lines")
            << "计算并\n校验 SHA224"
            << "计算并校验 SHA224" << QVector<int>{0, 0, 0, 0};
        QTest::newRow("doubled symbol merged") << "a_b"
                                               << "a__b" << QVector<int>{1, 1, 0, 0};
    }

    void scores() {
        QFETCH(QString, read);
        QFETCH(QString, truth);
        QFETCH(QVector<int>, expected);
        const textScore::Score s = textScore::score(read, truth);
        QCOMPARE((QVector<int>{s.characterErrors, s.wordErrors, s.glued, s.split}), expected);
    }
};

VELDRA_TEST_MAIN_WITH(TextScoreTest, [] {})

#include "tst_textScore.moc"
