// 自动检测 from the scripts of a text: the scripts that name their language,
// Chinese among English words, and Latin text, where only a guess is made
// and the service is to decide.
#include "tests/support/testMain.h"
#include "translation/languageDetect.h"

// Feeds sample texts to detectLanguage and checks both halves of its answer, the language and the
// sure flag. Each row of detects_data reaches detects on its own through QFETCH, so a failing row
// is reported by name and the rest still run. Kana, Hangul and the other telling scripts are
// expected with sure true, plain Latin text with sure false. The metatype lets ids::Language be a
// column of the table.
Q_DECLARE_METATYPE(ids::Language)

class LanguageDetectTest : public QObject {
    Q_OBJECT

private slots:
    void detects_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ids::Language>("language");
        QTest::addColumn<bool>("sure");
        using L = ids::Language;
        QTest::newRow("Chinese") << "今天天气很好，我们去公园散步。" << L::zh << true;
        // Latin letters are in the majority here, 18 against 16 Chinese characters, and the answer
        // is still a sure zh.
        QTest::newRow("Chinese with English words")
            << "打开 Settings 菜单，选择 Language 选项，点击 OK 按钮保存设置。" << L::zh << true;
        // The other side of the row above: 2 Chinese characters among 42 Latin letters leave the
        // text English, and only as a guess.
        QTest::newRow("English with a Chinese name")
            << "The meeting with the team in 北京 is on Monday afternoon." << L::en << false;
        QTest::newRow("Japanese: kana beside kanji")
            << "今日は天気がいいので、公園を散歩します。" << L::ja << true;
        QTest::newRow("Korean") << "오늘은 날씨가 좋아서 공원을 산책합니다." << L::ko << true;
        QTest::newRow("Thai") << "วันนี้อากาศดีมาก" << L::th << true;
        QTest::newRow("Tibetan") << "བོད་ཡིག" << L::bo << true;
        QTest::newRow("Uyghur in the Arabic script") << "ياخشىمۇسىز" << L::ug << true;
        QTest::newRow("Russian") << "Сегодня хорошая погода." << L::ru << true;
        QTest::newRow("Ukrainian: і and ї")
            << "Сьогодні гарна погода, їдемо гуляти." << L::uk << true;
        QTest::newRow("Vietnamese: its tone letters") << "Hôm nay trời đẹp quá." << L::vi << true;
        QTest::newRow("French: a guess") << "Ça va très bien, merci beaucoup." << L::fr << false;
        QTest::newRow("German: a guess") << "Die Straße ist schön." << L::de << false;
        QTest::newRow("Spanish: a guess") << "¿Dónde está la estación?" << L::es << false;
        QTest::newRow("English: a guess")
            << "Settings are saved when the window closes." << L::en << false;
        // With no letter to go by the answer falls back to en, marked unsure.
        QTest::newRow("no letters") << "12345 — 678" << L::en << false;
    }
    void detects() {
        QFETCH(QString, text);
        QFETCH(ids::Language, language);
        QFETCH(bool, sure);
        const translation::Detected found = translation::detectLanguage(text);
        QCOMPARE(found.language, language);
        QCOMPARE(found.sure, sure);
    }
};

VELDRA_TEST_MAIN_WITH(LanguageDetectTest, [] {})
#include "tst_languageDetect.moc"
