// The identifiers of engines, languages, directions and services: each one
// round trips through its string form, labels match the tables the code
// and the window use, and names of both language tables are taken.
#include "identifiers/direction.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/translationService.h"
#include "presets/presets.h"
#include "presets/tongueTable.h"
#include "tests/support/testMain.h"

#include <QSet>

// Checks the lookups between enum values, ids and labels in both directions, first over the
// complete lists and then on chosen names that must or must not match. Ids have to be distinct
// within each kind, and label lists must keep the order of the tables they are compared with.
// Language names are looked up across both tables or in one alone, and directions build on those
// languages.
class IdentifiersTest : public QObject {
    Q_OBJECT

private slots:
    void everyIdRoundTrips() {
        // A set drops duplicates, so its size equals the list's only if no two values share an id.
        // It is cleared between kinds, which may reuse each other's ids.
        QSet<QString> seen;
        for (const ids::Engine e : ids::allEngines()) {
            QVERIFY(ids::engineFromId(ids::idOf(e)) == e);
            QVERIFY(ids::engineFromLabel(ids::labelOf(e)) == e);
            seen << ids::idOf(e);
        }
        QCOMPARE(seen.size(), ids::allEngines().size());
        seen.clear();
        for (const ids::TranslationService s : ids::allServices()) {
            QVERIFY(ids::serviceFromId(ids::idOf(s)) == s);
            QVERIFY(ids::serviceFromName(ids::labelOf(s)) == s);
            seen << ids::idOf(s);
        }
        QCOMPARE(seen.size(), ids::allServices().size());
        seen.clear();
        // The union of both language lists, with a shared language taken once: 13 come from
        // recognition, so the 21 expected below leave 8 that only translation has.
        QVector<ids::Language> all = ids::recognitionLanguages();
        for (const ids::Language l : ids::translationLanguages())
            if (!all.contains(l))
                all << l;
        QCOMPARE(all.size(), 21);
        for (const ids::Language l : all) {
            QVERIFY(ids::languageFromId(ids::idOf(l)) == l);
            // Language ids are matched without regard to case: ZH-HANT must still find the
            // language whose id is written zh-Hant.
            QVERIFY(ids::languageFromId(ids::idOf(l).toUpper()) == l);
            seen << ids::idOf(l);
        }
        QCOMPARE(seen.size(), all.size());
    }

    // The engine labels are the presets' ocrName texts, compared exactly.
    void engineLabels() {
        QVERIFY(ids::engineFromLabel(presets::ocrName::baiduOcr) == ids::Engine::baidu);
        QVERIFY(ids::engineFromLabel(presets::ocrName::uploadReader) == ids::Engine::sogou);
        QVERIFY(ids::engineFromLabel(presets::ocrName::signedReader) == ids::Engine::tencent);
        QCOMPARE(ids::labelOf(ids::Engine::offline), QStringLiteral("离线OCR"));
        // Near misses that must find nothing: another case, a leading blank, a trailing blank and
        // a Latin name.
        for (const char* near : {"百度ocr", " 百度OCR", "百度OCR ", "Baidu"})
            QVERIFY(!ids::engineFromLabel(QString::fromUtf8(near)));
        QVERIFY(ids::isOnline(ids::Engine::sogou));
        QVERIFY(!ids::isOnline(ids::Engine::tesseract));
        QCOMPARE(ids::labelOf(ids::Reader::ppocr), QStringLiteral("PP-OCR"));
    }

    void languageTables() {
        QStringList translation;
        for (const ids::Language l : ids::translationLanguages())
            translation << ids::translationLabel(l);
        // Lists are compared element by element, so a changed order fails as well as a changed
        // label.
        QCOMPARE(translation, tongueTable::languageList);
        QStringList recognition;
        for (const ids::Language l : ids::recognitionLanguages())
            recognition << ids::recognitionLabel(l);
        QCOMPARE(recognition,
                 QStringList({"自动", "中英", "中文", "繁体中文", "英文", "葡萄牙语", "法语",
                              "德语", "意大利语", "西班牙语", "俄语", "日语", "韩语"}));
    }

    void namesOfBothTables_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id"); // empty: none
        QTest::newRow("英文") << "英文"
                              << "en";
        QTest::newRow("英语") << "英语"
                              << "en";
        QTest::newRow("EN") << "EN"
                            << "en";
        QTest::newRow("中英") << "中英"
                              << "zh+en";
        QTest::newRow("zh-hant") << "zh-hant"
                                 << "zh-Hant";
        QTest::newRow("越南语") << "越南语"
                                << "vi";
        // Blanks are not trimmed: 英语 alone gives en, but with a blank after it there is no match.
        QTest::newRow("trailing blank") << "英语 "
                                        << "";
        QTest::newRow("阿拉伯语") << "阿拉伯语"
                                  << "";
    }
    void namesOfBothTables() {
        QFETCH(QString, name);
        QFETCH(QString, id);
        const auto language = ids::languageFromName(name);
        // No language becomes a null string, which QString compares equal to the empty id of the
        // rows without a match.
        QCOMPARE(language ? ids::idOf(*language) : QString(), id);
        // Each table's own lookup is exact: 英文 is no translation label.
        QVERIFY(!ids::translationLanguageFromLabel(QStringLiteral("英文")));
        QVERIFY(!ids::recognitionLanguageFromLabel(QStringLiteral("英语")));
    }

    void directions() {
        const auto d = ids::directionFromLabel(QStringLiteral("英文→中文"));
        QVERIFY(d);
        QVERIFY(*d == (ids::Direction{ids::Language::en, ids::Language::zh}));
        QCOMPARE(ids::idOf(*d), QStringLiteral("en>zh"));
        QCOMPARE(ids::labelOf(*d), QStringLiteral("英文→中文"));
        // Either table's name for English is taken, and both give the same direction; labelOf
        // above writes it back as 英文.
        QVERIFY(ids::directionFromLabel(QStringLiteral("英语→中文")) == d);
        QVERIFY(ids::directionFromId(QStringLiteral("en>zh")) == d);
        // In turn: a wrong separator, no target, no source, a source that is a language id but
        // stands for two languages, and one part too many.
        for (const char* bad : {"en-zh", "en>", ">zh", "zh+en>ja", "en>zh>ja"})
            QVERIFY2(!ids::directionFromId(QString::fromUtf8(bad)), bad);
    }
};

VELDRA_TEST_MAIN_NOAPP(IdentifiersTest)
#include "tst_identifiers.moc"
