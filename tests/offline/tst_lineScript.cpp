// Which script a line read as Chinese and English was written in, from what
// PP-OCR made of lines rendered here.
#include "engines/lineScript.h"

#include <QtTest>

using lineScript::Script;

// Lets a Script travel through the QVariant cells of the data tables: addColumn<Script> puts it in
// and QFETCH takes it out.
Q_DECLARE_METATYPE(lineScript::Script)

class LineScriptTest : public QObject {
    Q_OBJECT

private slots:
    // The guess weighs the text against the size of the box it was read from. The same ",." is
    // Korean in a box of 353 x 35 and hanOrLatin without a box.
    void guess_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<Script>("script");
        // "痒いところに手が届く、最高のサービスです。": the kana lost.
        QTest::newRow("Japanese") << "痒手届、最高の。" << QSize(449, 25) << Script::japanese;
        // "안녕하세요, 오늘 날씨가 정말 좋네요.": nothing but the punctuation.
        QTest::newRow("Korean") << ",." << QSize(353, 35) << Script::korean;
        // Two Han characters in a box about seven and a half heights wide (353 / 47) must not pass
        // for Chinese.
        QTest::newRow("Korean, read as stray Han characters")
            << ", 外奢." << QSize(353, 47) << Script::korean;
        QTest::newRow("Japanese, smaller") << "届、最の。" << QSize(475, 44) << Script::japanese;
        // Capitals inside words, as in "HaCTpoukH", and Greek letters among Latin ones give the
        // line away, not a lack of text.
        QTest::newRow("Russian as Latin and Greek look-alikes")
            << "HaCTpoukH coxpaHeHbl B Φabn KoHΦurypaμμn." << QSize(511, 35) << Script::cyrillic;
        // The counterpart of the sparse rows: 15 characters in a box about ten heights wide (337 /
        // 34) fill it.
        QTest::newRow("Chinese") << "今天天气很好，我们去公园散步。" << QSize(337, 34)
                                 << Script::hanOrLatin;
        QTest::newRow("English") << "Settings saved to the configuration file." << QSize(420, 30)
                                 << Script::hanOrLatin;
        QTest::newRow("mixed") << "打开Settings菜单，选择Language选项" << QSize(400, 30)
                               << Script::hanOrLatin;
        QTest::newRow("a short word says too little") << "" << QSize(90, 30) << Script::hanOrLatin;
        // "fromUtf8" has a capital inside a word as well, so that sign alone must not make a line
        // Cyrillic.
        QTest::newRow("code: capitals inside a few words")
            << "QString fromUtf8(const char* text)" << QSize(400, 30) << Script::hanOrLatin;
        QTest::newRow("brand names")
            << "iPhone and iPad users" << QSize(250, 30) << Script::hanOrLatin;
        // A default QSize is invalid (-1 x -1), so there is no width to hold the text against.
        QTest::newRow("no box") << ",." << QSize() << Script::hanOrLatin;
    }
    void guess() {
        QFETCH(QString, text);
        QFETCH(QSize, box);
        QFETCH(Script, script);
        QCOMPARE(lineScript::guess(text, box), script);
    }

    // No box here: holds() is given the characters alone.
    void holds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("holds");
        QTest::newRow("kana among kanji") << "いところに手が届く" << Script::japanese << true;
        // Chinese uses these characters too, so without kana they do not prove Japanese.
        QTest::newRow("kanji alone") << "手届最高" << Script::japanese << false;
        QTest::newRow("Hangul") << "안녕하세요, 오늘" << Script::korean << true;
        QTest::newRow("Cyrillic") << "Настройки сохранены" << Script::cyrillic << true;
        QTest::newRow("Latin is not Cyrillic") << "iPhone and iPad" << Script::cyrillic << false;
    }
    void holds() {
        QFETCH(QString, text);
        QFETCH(Script, script);
        QFETCH(bool, holds);
        QCOMPARE(lineScript::holds(text, script), holds);
    }
};

QTEST_APPLESS_MAIN(LineScriptTest)
#include "tst_lineScript.moc"
