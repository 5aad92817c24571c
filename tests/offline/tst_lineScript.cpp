// Which script a line read as Chinese and English was written in, from what
// PP-OCR made of lines rendered here.
#include "engines/lineScript.h"

#include <QtTest>

using lineScript::Script;

// addColumn() and QFETCH carry Script as a meta-type. The macro specialises a Qt template and so
// has to stand outside any namespace.
Q_DECLARE_METATYPE(lineScript::Script)

class LineScriptTest : public QObject {
    Q_OBJECT

private slots:
    // The box matters as much as the text: its width over its height tells roughly how many square
    // characters the line has room for, and a text much shorter than that has lost some. The
    // Korean line is 353 by 35, room for about ten, yet only two marks were read.
    void guess_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<Script>("script");
        QTest::addColumn<float>("confidence");
        // "痒いところに手が届く、最高のサービスです。": the kana lost.
        QTest::newRow("Japanese") << "痒手届、最高の。" << QSize(449, 25) << Script::japanese
                                  << 1.0f;
        // "안녕하세요, 오늘 날씨가 정말 좋네요.": nothing but the punctuation.
        QTest::newRow("Korean") << ",." << QSize(353, 35) << Script::korean << 1.0f;
        // Two Han characters and two marks in a box with room for seven or eight squares: a few
        // stray characters do not make the line Chinese.
        QTest::newRow("Korean, read as stray Han characters")
            << ", 外奢." << QSize(353, 47) << Script::korean << 1.0f;
        QTest::newRow("Japanese, smaller")
            << "届、最の。" << QSize(475, 44) << Script::japanese << 1.0f;
        QTest::newRow("Russian as Latin and Greek look-alikes")
            << "HaCTpoukH coxpaHeHbl B Φabn KoHΦurypaμμn." << QSize(511, 35) << Script::cyrillic
            << 1.0f;
        // Fifteen characters in a box about ten squares wide: nothing was lost, so the line is
        // taken as read.
        QTest::newRow("Chinese") << "今天天气很好，我们去公园散步。" << QSize(337, 34)
                                 << Script::hanOrLatin << 1.0f;
        QTest::newRow("English") << "Settings saved to the configuration file." << QSize(420, 30)
                                 << Script::hanOrLatin << 1.0f;
        QTest::newRow("mixed") << "打开Settings菜单，选择Language选项" << QSize(400, 30)
                               << Script::hanOrLatin << 1.0f;
        // The box has room for only three squares, so even an empty reading is no evidence of
        // another script.
        QTest::newRow("a short word says too little")
            << "" << QSize(90, 30) << Script::hanOrLatin << 1.0f;
        QTest::newRow("code: capitals inside a few words")
            << "QString fromUtf8(const char* text)" << QSize(400, 30) << Script::hanOrLatin << 1.0f;
        QTest::newRow("brand names")
            << "iPhone and iPad users" << QSize(250, 30) << Script::hanOrLatin << 1.0f;
        // The same text as the Korean row, but without a size there is nothing to measure it
        // against, and the answer falls back to hanOrLatin.
        QTest::newRow("no box") << ",." << QSize() << Script::hanOrLatin << 1.0f;
        // "引数行が長すぎます" in a tight 13 px box: four kanji of nine characters.
        QTest::newRow("Japanese, kanji alone left of a short line")
            << "引数行長" << QSize(117, 13) << Script::japanese << 1.0f;
        // Fifteen characters fill the fifteen squares of the box, so nothing seems lost; the
        // single の decides.
        QTest::newRow("a kana read is Japanese, however full the line")
            << "名致才（除外/包含の而作用)：" << QSize(300, 20) << Script::japanese << 1.0f;
        // The box has room for over 23 squares and the text holds 18 Han characters, so spaces and
        // Latin letters have to be allowed for before characters are called missing.
        QTest::newRow("a spaced-out Chinese line is still Chinese")
            << "缺少起始LSN 未指定备份目录 时间线不是整数" << QSize(330, 14) << Script::hanOrLatin
            << 1.0f;
        // Capitals inside a word point to Cyrillic here because the confidence is low. Compare
        // setWindowTitle below, which also has them but was read at 0.99 and stays Latin.
        QTest::newRow("Russian, one word read unsurely")
            << "KnaccWcWuμpoBaHO" << QSize(140, 13) << Script::cyrillic << 0.71f;
        QTest::newRow("Russian, digits among letters")
            << "Bbl6paTb 06beKT HeBepHaA WMpMHa" << QSize(300, 18) << Script::cyrillic << 0.8f;
        // One real Cyrillic letter is enough, even at a confidence of 0.94.
        QTest::newRow("a Cyrillic letter among Latin look-alikes")
            << "KOИPOBKA" << QSize(90, 16) << Script::cyrillic << 0.94f;
        QTest::newRow("camelCase read surely is code")
            << "setWindowTitle" << QSize(120, 13) << Script::hanOrLatin << 0.99f;
        // A scanned man page: "总揽 gzip [-acdfhlLnNrtvV19] [-S 后缀] [文件名...]".
        QTest::newRow("Chinese with option letters read unsurely")
            << "总揽gzip[-acdfhlLnNrtvV19][-S后缴][文件名..]gunzip[-acfhlLnNrtvV][-S后缀][文件名..."
               "]"
            << QSize(1392, 48) << Script::hanOrLatin << 0.844f;
        // At 0.8 the reading is about as unsure as the Russian rows, but the word has just one
        // capital inside.
        QTest::newRow("the same read unsurely: a capital inside once is not enough")
            << "getElement" << QSize(90, 13) << Script::hanOrLatin << 0.8f;
    }
    void guess() {
        QFETCH(QString, text);
        QFETCH(QSize, box);
        QFETCH(Script, script);
        QFETCH(float, confidence);
        QCOMPARE(lineScript::guess(text, box, confidence), script);
    }

    // holds() asks the opposite of guess(): whether a text already read bears out a given script.
    void holds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("holds");
        QTest::newRow("kana among kanji") << "いところに手が届く" << Script::japanese << true;
        // Kanji are shared with Chinese, so without kana they prove nothing.
        QTest::newRow("kanji alone") << "手届最高" << Script::japanese << false;
        QTest::newRow("Hangul") << "안녕하세요, 오늘" << Script::korean << true;
        QTest::newRow("Cyrillic") << "Настройки сохранены" << Script::cyrillic << true;
        QTest::newRow("Latin is not Cyrillic") << "iPhone and iPad" << Script::cyrillic << false;
        QTest::newRow("Korean with Latin words")
            << "/dev/(tcp|udp)/host/port는 네트워킹 없이 지원하지 않음" << Script::korean << true;
        // ヨ is the only kana beside twelve kanji, too few for Japanese.
        QTest::newRow("Korean read as Japanese: kanji and a stray kana")
            << "信久寺豆習 財 ヨ言可言 中信和" << Script::japanese << false;
    }
    void holds() {
        QFETCH(QString, text);
        QFETCH(Script, script);
        QFETCH(bool, holds);
        QCOMPARE(lineScript::holds(text, script), holds);
    }

    // Lines worth reading again although nothing plainly shows their script:
    // all-small or all-capital Cyrillic read as plausible Latin, kana read
    // as kanji look-alikes. Sure Latin and plain Chinese are not.
    void mayBeOtherScript_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("confidence");
        QTest::addColumn<bool>("cyrillic");
        QTest::addColumn<bool>("japanese");
        // Read at 0.95 and still worth another try, while the English line at 0.99 is not.
        QTest::newRow("пробел (кейпад) as Latin") << "poben (kenan)" << 0.95f << true << false;
        QTest::newRow("КОДИРОВКА as Latin") << "KONPOBKA" << 0.9f << true << false;
        QTest::newRow("English read surely")
            << "Settings saved to the file." << 0.99f << false << false;
        QTest::newRow("a Han character is no Cyrillic")
            << "打开 Settings" << 0.8f << false << false;
        // Two letters are too few, however low the confidence.
        QTest::newRow("too short to say") << "ok" << 0.5f << false << false;
        // The reading holds no kana at all; the Han character 力, which looks like カ, is what
        // raises the doubt.
        QTest::newRow("画面から色を取得 with カ as 力")
            << "画面力5色取得" << 0.93f << false << true;
        QTest::newRow("Chinese without look-alikes") << "设置已保存" << 0.99f << false << false;
    }
    // Both questions are put to every row, so a text suspected of one script is also checked not
    // to be suspected of the other.
    void mayBeOtherScript() {
        QFETCH(QString, text);
        QFETCH(float, confidence);
        QFETCH(bool, cyrillic);
        QFETCH(bool, japanese);
        QCOMPARE(lineScript::mayBeCyrillic(text, confidence), cyrillic);
        QCOMPARE(lineScript::mayBeJapanese(text), japanese);
    }

    void holdsHiragana() {
        QVERIFY(lineScript::holdsHiragana(QStringLiteral("画面から色")));
        // Chinese read with Japanese's data gives katakana look-alikes at most.
        QVERIFY(!lineScript::holdsHiragana(QStringLiteral("人ロエ作カ")));
    }
};

QTEST_APPLESS_MAIN(LineScriptTest)
#include "tst_lineScript.moc"
