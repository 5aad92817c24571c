// PP-OCR's full-width punctuation beside Latin text given back in ASCII;
// Chinese punctuation kept.
#include "engines/latinPunctuation.h"
#include "tests/support/testMain.h"

// Gives latinPunctuation::mended() lines with full-width marks and compares the whole line it
// returns. The cases set marks among Latin text, which become ASCII, against marks beside Chinese,
// which must stay as read.
class LatinPunctuationTest : public QObject {
    Q_OBJECT

private slots:
    void mended_data() {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a comma between words, its space back") << "kept in one file，which is"
                                                               << "kept in one file, which is";
        QTest::newRow("code") << "if（it ！= 0）{"
                              << "if(it != 0){";
        // The colon and the semicolon gain a space after them, the square brackets none.
        QTest::newRow("brackets and a colon") << "items［i］：next；done"
                                              << "items[i]: next; done";
        QTest::newRow("Chinese punctuation stays") << "设置已保存，请重启（或注销）。"
                                                   << "设置已保存，请重启（或注销）。";
        // The colon has Chinese on one side only, and the closing comma follows a digit at the
        // line's end; both stay full-width.
        QTest::newRow("a mark between Chinese and Latin stays") << "版本：Veldra 3，"
                                                                << "版本：Veldra 3，";
        // A missing neighbour on the outer side does not keep these brackets from being mended.
        QTest::newRow("at the line's ends") << "（Latin）"
                                            << "(Latin)";
        QTest::newRow("nothing to mend") << "a, b; c: d"
                                         << "a, b; c: d";
    }
    void mended() {
        QFETCH(QString, read);
        QFETCH(QString, shown);
        QCOMPARE(latinPunctuation::mended(read), shown);
    }
};

VELDRA_TEST_MAIN_NOAPP(LatinPunctuationTest)
#include "tst_latinPunctuation.moc"
