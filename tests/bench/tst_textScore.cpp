// The screen-text bench's scores: thresholds and layouts are judged by these figures.
#include "bench/textScore.h"
#include "tests/support/testMain.h"

// Two table-driven tests: Qt Test runs scores() and cells() once for each row that the slot of the
// same name plus _data supplies.
class TextScoreTest : public QObject {
    Q_OBJECT

private slots:
    void scores_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("truth");
        QTest::addColumn<QVector<int>>("expected"); // character errors, word errors, glued, split

        // The one read word replaces two true ones, so both count as word errors, with one glue.
        // No character error is expected, as the letters agree and a missing space is not counted
        // as a character.
        QTest::newRow("glued") << "secondline 2026"
                               << "second line 2026" << QVector<int>{0, 2, 1, 0};
        QTest::newRow("wrongly split") << "sec ond line"
                                       << "second line" << QVector<int>{0, 2, 0, 1};
        QTest::newRow("line breaks are spaces") << "second\nline"
                                                << "second line" << QVector<int>{0, 0, 0, 0};
        // The lost lines hold 10 and 9 characters without their spaces, which makes 19, and two
        // words each, which makes 4.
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
        // One underscore is missing: one character error, which also spoils the single word.
        QTest::newRow("doubled symbol merged") << "a_b"
                                               << "a__b" << QVector<int>{1, 1, 0, 0};
    }

    void scores() {
        QFETCH(QString, read);
        QFETCH(QString, truth);
        QFETCH(QVector<int>, expected);
        const textScore::Score s = textScore::score(read, truth);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QVector<int>{s.characterErrors, s.wordErrors, s.glued, s.split}), expected);
    }

    void cells_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("truth");
        QTest::addColumn<int>("exact");
        QTest::addColumn<int>("cells");

        // Three rows of three cells, hence the total of 9 wherever this table is the truth.
        const QString table = QStringLiteral("ls\t1\tlist files\ncp\t1\tcopy files\nrm\t1\tremove");
        QTest::newRow("read as it stands") << table << table << 9 << 9;
        // Without tabs each row is one long cell that equals none of the true ones.
        QTest::newRow("spaces for tabs: one cell per row")
            << "ls 1 list files\ncp 1 copy files\nrm 1 remove" << table << 0 << 9;
        // The row for cp takes its three cells with it, and the rm row after it must still be
        // matched: 9 - 3 = 6.
        QTest::newRow("a lost row costs only its cells")
            << "ls\t1\tlist files\nrm\t1\tremove" << table << 6 << 9;
        QTest::newRow("an added row costs nothing")
            << "Commands\nls\t1\tlist files\ncp\t1\tcopy files\nrm\t1\tremove" << table << 9 << 9;
        // Two cells differ, "list fi1es" and the letter l in place of the digit 1, so 7 remain.
        QTest::newRow("a misread cell")
            << "ls\t1\tlist fi1es\ncp\t1\tcopy files\nrm\tl\tremove" << table << 7 << 9;
        // Only "a" counts: "c" was read in the second column, where the truth has "b".
        QTest::newRow("cells keep their columns") << "a\tc"
                                                  << "a\tb\tc" << 1 << 3;
        // Both rows were read correctly, but matching must follow their order, so only one row's
        // two cells count.
        QTest::newRow("rows out of order") << "c\td\na\tb"
                                           << "a\tb\nc\td" << 2 << 4;
        QTest::newRow("folded forms and white space") << "名称：\t  GNU  tar \n\n"
                                                      << "名称:\tGNU tar" << 2 << 2;
        QTest::newRow("nothing read") << ""
                                      << "a\tb" << 0 << 2;
    }

    void cells() {
        QFETCH(QString, read);
        QFETCH(QString, truth);
        const textScore::Cells c = textScore::cells(read, truth);
        // QTEST fetches the expected value from the named column itself, so no QFETCH is needed
        // for it.
        QTEST(c.exact, "exact");
        QTEST(c.cells, "cells");
    }
};

VELDRA_TEST_MAIN_WITH(TextScoreTest, [] {})

#include "tst_textScore.moc"
