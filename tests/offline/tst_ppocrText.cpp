// The arithmetic around the PP-OCR networks: boxes from a probability map,
// CTC decoding, reading order and the detector's bounded input.
#include "engines/ppocrText.h"
#include "tests/support/testMain.h"

#include <vector>

using namespace ppocrText;

Q_DECLARE_METATYPE(QVector<QRect>)
Q_DECLARE_METATYPE(QVector<ppocrText::Line>)

namespace {

// A map of `size` with each listed rectangle filled with its probability.
struct Map {
    QSize size;
    std::vector<float> values;
    Map(QSize s, const QVector<QPair<QRect, float>>& regions)
        : size(s)
        , values(size_t(s.width() * s.height()), 0.f) {
        for (const auto& [rect, p] : regions)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    values[size_t(y * s.width() + x)] = p;
    }
    ProbabilityMap view() const { return {values.data(), size.width(), size.height()}; }
};

// Scores of a decoder input: one step per listed class, that class at `score`.
std::vector<float> steps(const QVector<int>& best, int classes, float score = 0.9f) {
    std::vector<float> out(size_t(best.size() * classes), (1.f - score) / float(classes));
    for (int t = 0; t < best.size(); ++t)
        out[size_t(t * classes + best[t])] = score;
    return out;
}

} // namespace

class PpocrTextTest : public QObject {
    Q_OBJECT

private slots:
    void textBoxes_data() {
        QTest::addColumn<QVector<QPair<QRect, float>>>("regions");
        QTest::addColumn<QVector<QRect>>("boxes");
        // A 100 x 10 region grows by 100 * 10 * 1.5 / 220 = 6.8, rounded to 7.
        QTest::newRow("one line, unclipped")
            << QVector<QPair<QRect, float>>{{QRect(50, 20, 100, 10), 0.9f}}
            << QVector<QRect>{QRect(43, 13, 114, 24)};
        QTest::newRow("growth clipped at the map's edge")
            << QVector<QPair<QRect, float>>{{QRect(0, 0, 100, 10), 0.9f}}
            << QVector<QRect>{QRect(0, 0, 107, 17)};
        QTest::newRow("two lines stay apart")
            << QVector<QPair<QRect, float>>{{QRect(50, 20, 100, 10), 0.9f},
                                            {QRect(50, 60, 100, 10), 0.9f}}
            << QVector<QRect>{QRect(43, 13, 114, 24), QRect(43, 53, 114, 24)};
        QTest::newRow("below the binary threshold: nothing")
            << QVector<QPair<QRect, float>>{{QRect(50, 20, 100, 10), 0.29f}} << QVector<QRect>{};
        QTest::newRow("above it but a weak region: dropped")
            << QVector<QPair<QRect, float>>{{QRect(50, 20, 100, 10), 0.5f}} << QVector<QRect>{};
        QTest::newRow("a speck two pixels high: dropped")
            << QVector<QPair<QRect, float>>{{QRect(50, 20, 100, 2), 0.9f}} << QVector<QRect>{};
        // Scored over its box: the faint rest (below the binary threshold) counts.
        QTest::newRow("pieces touching at a corner are one region")
            << QVector<QPair<QRect, float>>{{QRect(10, 10, 80, 20), 0.25f},
                                            {QRect(10, 10, 40, 10), 1.f},
                                            {QRect(50, 20, 40, 10), 1.f}}
            << QVector<QRect>{QRect(0, 0, 102, 42)};
    }
    void textBoxes() {
        QFETCH(QVector<QRect>, boxes);
        using Regions = QVector<QPair<QRect, float>>;
        QFETCH(Regions, regions);
        const Map map(QSize(300, 100), regions);
        QCOMPARE(ppocrText::textBoxes(map.view()), boxes);
    }

    void emptyMap() { QVERIFY(ppocrText::textBoxes({nullptr, 0, 0}).isEmpty()); }

    void ctcDecode_data() {
        QTest::addColumn<QVector<int>>("best");
        QTest::addColumn<QString>("text");
        // Classes: 0 blank, 1..3 the keys "设", "置", "a", 4 the space.
        QTest::newRow("repeats merge") << QVector<int>{1, 1, 2, 2, 2} << "设置";
        QTest::newRow("a blank separates a double letter") << QVector<int>{3, 0, 3} << "aa";
        QTest::newRow("the class after the keys is a space") << QVector<int>{3, 4, 0, 3} << "a a";
        QTest::newRow("spaces at the ends trimmed") << QVector<int>{4, 1, 0, 4} << "设";
        QTest::newRow("only blanks") << QVector<int>{0, 0, 0} << "";
    }
    void ctcDecode() {
        QFETCH(QVector<int>, best);
        QFETCH(QString, text);
        const QStringList keys{QStringLiteral("设"), QStringLiteral("置"), QStringLiteral("a")};
        const std::vector<float> scores = steps(best, 5);
        float confidence = -1;
        QCOMPARE(ppocrText::ctcDecode(scores.data(), int(best.size()), 5, keys, &confidence), text);
        QVERIFY(text.isEmpty() ? confidence == 0.f : qAbs(confidence - 0.9f) < 1e-4f);
    }

    void readingOrder_data() {
        QTest::addColumn<QVector<Line>>("lines");
        QTest::addColumn<QStringList>("text");
        QTest::newRow("top to bottom, whatever the detector's order")
            << QVector<Line>{{QRect(10, 50, 200, 20), "second"}, {QRect(10, 10, 200, 20), "first"}}
            << QStringList{"first", "second"};
        QTest::newRow("one row, two columns: left first, a space between")
            << QVector<Line>{{QRect(300, 12, 200, 20), "右边"}, {QRect(10, 10, 200, 20), "左边"}}
            << QStringList{"左边 右边"};
        QTest::newRow("a Chinese line broken by the detector joins directly")
            << QVector<Line>{{QRect(10, 10, 100, 20), "设置已"}, {QRect(105, 10, 100, 20), "保存"}}
            << QStringList{"设置已保存"};
        QTest::newRow("a broken English line keeps the space")
            << QVector<Line>{{QRect(10, 10, 100, 20), "Settings"},
                             {QRect(105, 10, 100, 20), "saved"}}
            << QStringList{"Settings saved"};
        QTest::newRow("overlapping rows that are not one row")
            << QVector<Line>{{QRect(10, 10, 200, 20), "upper"}, {QRect(300, 25, 200, 20), "lower"}}
            << QStringList{"upper", "lower"};
        QTest::newRow("empty texts leave no line")
            << QVector<Line>{{QRect(10, 10, 200, 20), ""}} << QStringList{};
    }
    void readingOrder() {
        QFETCH(QVector<Line>, lines);
        QFETCH(QStringList, text);
        QCOMPARE(ppocrText::inReadingOrder(lines), text);
    }

    void detectionSize_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("input");
        QTest::newRow("screen region: rounded to 32") << QSize(500, 250) << QSize(512, 256);
        QTest::newRow("a thin strip gets at least 32") << QSize(300, 16) << QSize(288, 32);
        QTest::newRow("at the bound") << QSize(1600, 900) << QSize(1600, 896);
        QTest::newRow("a full screen is scaled down") << QSize(3840, 2160) << QSize(1600, 896);
        QTest::newRow("huge and extreme: both sides bounded")
            << QSize(100000, 40) << QSize(1600, 32);
    }
    void detectionSize() {
        QFETCH(QSize, picture);
        QFETCH(QSize, input);
        QCOMPARE(ppocrText::detectionSize(picture), input);
    }
};

VELDRA_TEST_MAIN_WITH(PpocrTextTest, [] {})
#include "tst_ppocrText.moc"
