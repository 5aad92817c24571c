// The arithmetic around the PP-OCR networks: boxes from a probability map,
// CTC decoding, reading order and the detector's bounded input.
#include "engines/ppocrText.h"
#include "tests/support/testMain.h"

#include <QMap>
#include <QRegion>

#include <cmath>
#include <vector>

using namespace ppocrText;

// QTest keeps table cells as metatypes, so the element types used in addColumn and QFETCH below
// are declared to Qt here.
Q_DECLARE_METATYPE(QVector<QRect>)
Q_DECLARE_METATYPE(QVector<ppocrText::Line>)
Q_DECLARE_METATYPE(QVector<ppocrText::LineBox>)
using SpaceScores = QMap<int, float>;
// Declared through the alias because the comma in QMap<int, float> would split the macro's single
// argument in two.
Q_DECLARE_METATYPE(SpaceScores)

namespace {

// A map of `size` with each listed rectangle filled with its probability.
struct Map {
    QSize size;
    // Row-major, one float per pixel: (x, y) is at y * width + x.
    std::vector<float> values;
    Map(QSize s, const QVector<QPair<QRect, float>>& regions)
        : size(s)
        , values(size_t(s.width() * s.height()), 0.f) {
        // Later rectangles overwrite earlier ones, so a faint background has to be listed before
        // the strong pieces that lie on it. Nothing is clipped here: a rectangle must lie inside
        // the map.
        for (const auto& [rect, p] : regions)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    values[size_t(y * s.width() + x)] = p;
    }
    // Only points into `values`, so the Map must outlive the view.
    ProbabilityMap view() const { return {values.data(), size.width(), size.height()}; }
};

// Scores of a decoder input: one step per listed class, that class at 0.9;
// `space` gives the space class's score on the steps listed there.
std::vector<float> steps(const QVector<int>& best, int classes,
                         const QMap<int, float>& space = {}) {
    // Background scores share 0.1 among the classes, 0.0125 each for 8 classes, well below any
    // space score the tests set. The steps are not normalised to a sum of 1.
    std::vector<float> out(size_t(best.size() * classes), 0.1f / float(classes));
    for (int t = 0; t < best.size(); ++t) {
        out[size_t(t * classes + best[t])] = 0.9f;
        // Written after the best class, so a step that lists both keeps the space score. The space
        // is the last class, at classes - 1.
        if (space.contains(t))
            out[size_t(t * classes + classes - 1)] = space[t];
    }
    return out;
}

} // namespace

// Each `_data` slot fills a table and QTest runs the slot of the same name once per row. QFETCH
// finds a column by its name, so the names and types in the two slots must agree.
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
        // Left and top cannot go below 0, so only the right and bottom edges grow by 7: 100 + 7 =
        // 107 wide, 10 + 7 = 17 high.
        QTest::newRow("growth clipped at the map's edge")
            << QVector<QPair<QRect, float>>{{QRect(0, 0, 100, 10), 0.9f}}
            << QVector<QRect>{QRect(0, 0, 107, 17)};
        QTest::newRow("two lines stay apart")
            << QVector<QPair<QRect, float>>{{QRect(50, 20, 100, 10), 0.9f},
                                            {QRect(50, 60, 100, 10), 0.9f}}
            << QVector<QRect>{QRect(43, 13, 114, 24), QRect(43, 53, 114, 24)};
        QTest::newRow("below the binary threshold: nothing")
            << QVector<QPair<QRect, float>>{{QRect(50, 20, 100, 10), 0.29f}} << QVector<QRect>{};
        // 0.5 is enough for a pixel to count as ink, yet too little as the mean score of a whole
        // region.
        QTest::newRow("above it but a weak region: dropped")
            << QVector<QPair<QRect, float>>{{QRect(50, 20, 100, 10), 0.5f}} << QVector<QRect>{};
        // The probability is as high as in the kept lines; it is the height of 2 that rules this
        // one out.
        QTest::newRow("a speck two pixels high: dropped")
            << QVector<QPair<QRect, float>>{{QRect(50, 20, 100, 2), 0.9f}} << QVector<QRect>{};
        // Scored over its box: the faint rest (below the binary threshold) counts.
        QTest::newRow("pieces touching at a corner are one region")
            << QVector<QPair<QRect, float>>{{QRect(10, 10, 80, 20), 0.25f},
                                            {QRect(10, 10, 40, 10), 1.f},
                                            {QRect(50, 20, 40, 10), 1.f}}
            << QVector<QRect>{QRect(0, 0, 102, 42)};
    }
    // In the corner case the joint box is 80 x 20 with half its pixels at 1 and half at 0.25, a
    // mean of 0.625, which passes. It grows by 80 * 20 * 1.5 / 200 = 12, so it ends at 90 + 12 =
    // 102 and 30 + 12 = 42, while the left and top stop at 0.
    void textBoxes() {
        QFETCH(QVector<QRect>, boxes);
        using Regions = QVector<QPair<QRect, float>>;
        // The alias keeps the comma of QPair<QRect, float> out of the macro's argument list.
        QFETCH(Regions, regions);
        const Map map(QSize(300, 100), regions);
        // Qualified because the slot of the same name hides the function inside this class.
        QCOMPARE(ppocrText::textBoxes(map.view()), boxes);
    }

    // A line tilted by a few degrees gets a box turned with it, scored over
    // its own pixels (its upright bounds are mostly empty).
    void tiltedLine_data() {
        QTest::addColumn<double>("degrees");
        QTest::newRow("3 degrees") << 3.0;
        QTest::newRow("-8 degrees") << -8.0;
    }
    void tiltedLine() {
        QFETCH(double, degrees);
        const double r = degrees * M_PI / 180;
        Map map(QSize(400, 160), {});
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 400; ++x) {
                // (u, v) are the pixel's coordinates along and across a line through (200, 80)
                // turned by `degrees`. Since y runs downwards, a positive angle slopes down to the
                // right.
                const double u = (x - 200) * std::cos(r) + (y - 80) * std::sin(r);
                const double v = -(x - 200) * std::sin(r) + (y - 80) * std::cos(r);
                // A bar of about 300 x 8. At 8 degrees its ends move only about 21 rows from the
                // centre, so it stays inside the 160 rows and is not cut.
                if (std::abs(u) < 150 && std::abs(v) < 4)
                    map.values[size_t(y * 400 + x)] = 0.9f;
            }
        const QVector<LineBox> boxes = lineBoxes(map.view());
        QCOMPARE(boxes.size(), 1);
        // The bar is drawn in whole pixels, so its edges are stepped and the angle can be
        // recovered only approximately.
        QVERIFY2(std::abs(boxes[0].angle - degrees) < 0.5,
                 qPrintable(QString::number(boxes[0].angle)));
        QVERIFY(std::abs(boxes[0].centre.x() - 200) < 1 && std::abs(boxes[0].centre.y() - 80) < 1);
        // About 9 x 301 in pixel corners, grown by 301 * 9 * 1.5 / 620 = 6.6 on each side.
        QVERIFY2(
            std::abs(boxes[0].size.width() - 314) < 2 && std::abs(boxes[0].size.height() - 22) < 2,
            qPrintable(
                QStringLiteral("%1 x %2").arg(boxes[0].size.width()).arg(boxes[0].size.height())));
    }

    // A map without pixels gives no boxes, and its null data must not be read.
    void emptyMap() { QVERIFY(ppocrText::textBoxes({nullptr, 0, 0}).isEmpty()); }

    void ctcRead_data() {
        QTest::addColumn<QVector<int>>("best");
        QTest::addColumn<QMap<int, float>>("space");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("spacing");
        // Classes: 0 blank, 1..6 the keys "设", "置", "a", "b", ".", "(", 7 the space.
        constexpr int sp = 7;
        const QMap<int, float> none;
        // A class repeated on adjacent steps is one character: 1, 1 gives one "设" and 2, 2, 2 one
        // "置". Without Latin pairs the spacing is 0, meaning unknown.
        QTest::newRow("repeats merge") << QVector<int>{1, 1, 2, 2, 2} << none << "设置" << 0.0;
        QTest::newRow("a blank separates a double letter")
            << QVector<int>{3, 0, 3} << none << "aa" << 0.0;
        QTest::newRow("the class after the keys is a space")
            << QVector<int>{3, sp, 0, 3} << none << "a a" << 0.0;
        // The blank between the two space steps would make them two characters by the CTC rule, so
        // runs of spaces have to be collapsed separately.
        QTest::newRow("a space read twice is one")
            << QVector<int>{3, sp, 0, sp, 4} << none << "a b" << 0.0;
        QTest::newRow("spaces at the ends trimmed")
            << QVector<int>{sp, 1, 0, sp} << none << "设" << 0.0;
        QTest::newRow("only blanks") << QVector<int>{0, 0, 0} << none << "" << 0.0;
        // Step 2 is won by the blank, but its space score of 0.12 stands out from the 0.0125
        // background. With the next row, where 0.05 is not enough, this brackets the threshold.
        QTest::newRow("a runner-up space between letters is a space")
            << QVector<int>{3, 0, 0, 4} << QMap<int, float>{{2, 0.12f}} << "a b" << 0.0;
        QTest::newRow("a faint one is not")
            << QVector<int>{3, 0, 0, 4} << QMap<int, float>{{2, 0.05f}} << "ab" << 0.0;
        // 0.4 is far above what suffices between Latin letters, so it is the neighbouring
        // characters that decide here, not the score.
        QTest::newRow("never between Chinese characters")
            << QVector<int>{1, 0, 2} << QMap<int, float>{{1, 0.4f}} << "设置" << 0.0;
        QTest::newRow("nor between Chinese and Latin")
            << QVector<int>{1, 0, 3, 0, 2} << QMap<int, float>{{1, 0.4f}, {3, 0.4f}} << "设a置"
            << 0.0;
        // Step 2 lies between "." and "b", step 4 between "b" and "(". The same classes without
        // space scores, in the next row, give no spaces, so punctuation alone does not add one.
        QTest::newRow("after a full stop, before a bracket: spaces where there is a gap")
            << QVector<int>{3, 5, 0, 4, 0, 6, 3} << QMap<int, float>{{2, 0.3f}, {4, 0.3f}}
            << "a. b (a" << 0.0;
        QTest::newRow("and none where there is none")
            << QVector<int>{3, 5, 0, 4, 0, 6, 3} << none << "a.b(a" << 0.0;
        QTest::newRow("nor after a full stop before Chinese")
            << QVector<int>{3, 5, 0, 1} << QMap<int, float>{{2, 0.4f}} << "a.设" << 0.0;
        // Step 1 is won by the letter "a" itself, so its space score is ignored however high; a
        // runner-up counts on the blank steps between letters.
        QTest::newRow("a space on a letter's own step is no boundary")
            << QVector<int>{3, 3, 4} << QMap<int, float>{{1, 0.4f}} << "ab" << 0.0;
        // From one Latin start to the next: 3, 3 and 3 steps within words.
        QTest::newRow("spacing of a word")
            << QVector<int>{3, 0, 0, 4, 0, 0, 3, 0, 0, 4} << none << "abab" << 3.0;
        // The starts are 0 and 2, 5 and 7, 12 and 14: three pairs 2 apart. The distances 2 to 5
        // and 7 to 12 cross a space and would raise the figure if they were counted.
        QTest::newRow("spacing skips word boundaries")
            << QVector<int>{3, 0, 4, 0, sp, 3, 0, 4, 0, sp, 0, 0, 3, 0, 4} << none << "ab ab ab"
            << 2.0;
        // Starts at 0, 3 and 6 give two pairs; the first spacing row has three, and that is enough
        // for a value.
        QTest::newRow("too few pairs: unknown")
            << QVector<int>{3, 0, 0, 4, 0, 0, 3} << none << "aba" << 0.0;
    }
    void ctcRead() {
        QFETCH(QVector<int>, best);
        using Spaces = QMap<int, float>;
        QFETCH(Spaces, space);
        QFETCH(QString, text);
        QFETCH(double, spacing);
        // The order fixes the class numbers: key i is class i + 1, since class 0 is the blank. Six
        // keys, the blank and the space make the 8 classes passed below.
        const QStringList keys{QStringLiteral("设"), QStringLiteral("置"), QStringLiteral("a"),
                               QStringLiteral("b"),  QStringLiteral("."),  QStringLiteral("(")};
        const std::vector<float> scores = steps(best, 8, space);
        const Reading read = ppocrText::ctcRead(scores.data(), int(best.size()), 8, keys);
        QCOMPARE(read.text, text);
        QCOMPARE(read.latinSpacing, spacing);
        // Each step's best class scores 0.9, so text of any length must average 0.9. This holds
        // for the rows with a runner-up space too: its low score must not pull the confidence
        // down. Empty text has confidence 0.
        QVERIFY(text.isEmpty() ? read.confidence == 0.f : qAbs(read.confidence - 0.9f) < 1e-4f);
    }

    void lineCuts_data() {
        QTest::addColumn<QString>("line"); // '#' ink, '.' blank
        QTest::addColumn<int>("span");
        QTest::addColumn<QVector<int>>("cuts");
        QTest::newRow("fits: no cut") << "##.##" << 5 << QVector<int>{};
        // The gap covers columns 6 to 8 and is cut in its middle, at 7. The remaining 7 columns
        // fit into the span, so there is no second cut.
        QTest::newRow("at the widest gap, not a letter gap")
            << "###.##...###.#" << 10 << QVector<int>{7};
        // Cutting in the gap at columns 1 to 4 would leave a tiny first piece, so the cut falls at
        // the full span even though it goes through ink.
        QTest::newRow("a gap in the first half is not taken")
            << "#....#########" << 10 << QVector<int>{10};
        QTest::newRow("no gap: cut at the span") << "##########" << 4 << QVector<int>{4, 8};
        // The search starts afresh after each cut: from 0 it finds the blank at 3, from 3 the one
        // at 7, from 7 the one at 11, and the last 4 columns fit.
        QTest::newRow("several pieces") << "###.###.###.###" << 5 << QVector<int>{3, 7, 11};
        // The gap covers columns 4 to 9. After the cut at 5, 9 columns are left, still more than
        // 6, so the same gap is cut again at 9, leaving 5.
        QTest::newRow("a gap running past the span is cut inside it")
            << "####......####" << 6 << QVector<int>{5, 9};
    }
    void lineCuts() {
        QFETCH(QString, line);
        QFETCH(int, span);
        QFETCH(QVector<int>, cuts);
        QVector<bool> blank;
        // One entry per pixel column, true where the column holds no ink.
        for (QChar c : line)
            blank.append(c == u'.');
        QCOMPARE(ppocrText::lineCuts(blank, span), cuts);
    }

    // Widths are for a line read at 300: 300 * 2.3 / 3.0 = 230 and 300 * 2.3 / 1.5 = 460. A result
    // of 0 means that no second reading is wanted. The edges 1.8 and 2.6 belong to the band.
    void rereadWidth_data() {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<int>("width");
        QTest::newRow("unknown: as read") << 0.0 << 0;
        QTest::newRow("inside the band: as read") << 2.3 << 0;
        QTest::newRow("at its wide edge") << 2.6 << 0;
        QTest::newRow("at its narrow edge") << 1.8 << 0;
        QTest::newRow("too wide: squeezed to 2.3") << 3.0 << 230;
        QTest::newRow("too narrow: widened to 2.3") << 1.5 << 460;
    }
    void rereadWidth() {
        QFETCH(double, spacing);
        QFETCH(int, width);
        QCOMPARE(ppocrText::rereadWidth(300, spacing), width);
    }

    // Lines of one size read at the width their first few asked for.
    void widthFactor_data() {
        QTest::addColumn<QVector<double>>("spacings");
        QTest::addColumn<double>("factor");
        QTest::newRow("inside the band: as they are") << QVector<double>{2.2, 2.3, 2.5} << 1.0;
        // Sorted, the middle two of four are 2.98 and 3.0, so the median is their mean, 2.99.
        QTest::newRow("too wide: squeezed to the median")
            << QVector<double>{3.0, 3.1, 2.94, 2.98} << 2.3 / 2.99;
        // 2.54 alone would be inside the band, but the median 2.81 is outside it, so the whole
        // group is squeezed.
        QTest::newRow("straddling the band's edge: the median decides")
            << QVector<double>{2.54, 2.79, 2.81, 2.86, 2.88} << 2.3 / 2.81;
        QTest::newRow("cramped: widened") << QVector<double>{1.5, 1.5, 1.6} << 2.3 / 1.5;
        // A spacing of 0 means unknown. Only one line in four has a value, too few to change the
        // width of them all.
        QTest::newRow("Chinese, no Latin spacing: as they are")
            << QVector<double>{0, 0, 0, 3.0} << 1.0;
        // The zeros count towards the share of lines with a spacing but not towards the median,
        // which is 3.0 here.
        QTest::newRow("half with spacing is enough")
            << QVector<double>{0, 3.0, 0, 3.0} << 2.3 / 3.0;
        QTest::newRow("none read") << QVector<double>{} << 1.0;
        // The median 3.0 would ask for squeezing, but values from 2.2 to 3.6 are too far apart to
        // share one factor.
        QTest::newRow("disagreeing: as they are") << QVector<double>{3.0, 3.6, 2.2} << 1.0;
    }
    void widthFactor() {
        QFETCH(QVector<double>, spacings);
        QFETCH(double, factor);
        QVERIFY2(std::abs(ppocrText::widthFactor(spacings) - factor) < 1e-9,
                 qPrintable(QString::number(ppocrText::widthFactor(spacings))));
    }

    void sizeGroups_data() {
        QTest::addColumn<QVector<int>>("heights");
        QTest::addColumn<QVector<QVector<int>>>("groups");
        QTest::newRow("one size") << QVector<int>{24, 25, 26, 27}
                                  << QVector<QVector<int>>{{0, 1, 2, 3}};
        // Groups hold indices into `heights`, not the heights: 1, 2 and 4 are 20, 21 and 22, while
        // 0 and 3 are 40 and 41.
        QTest::newRow("body and headings, smallest first")
            << QVector<int>{40, 20, 21, 41, 22} << QVector<QVector<int>>{{1, 2, 4}, {0, 3}};
        // The limit is measured from the group's smallest height: 20 * 1.15 = 23, so 23 still
        // belongs and 24 does not. Compared with its neighbour 23 it would have joined, and a slow
        // rise could chain all sizes together.
        QTest::newRow("a slow rise starts a new group past 15 %")
            << QVector<int>{20, 22, 23, 24} << QVector<QVector<int>>{{0, 1, 2}, {3}};
        QTest::newRow("nothing") << QVector<int>{} << QVector<QVector<int>>{};
    }
    void sizeGroups() {
        QFETCH(QVector<int>, heights);
        QFETCH(QVector<QVector<int>>, groups);
        QCOMPARE(ppocrText::sizeGroups(heights), groups);
    }

    void readingOrder_data() {
        QTest::addColumn<QVector<Line>>("lines");
        QTest::addColumn<QStringList>("text");
        QTest::newRow("top to bottom, whatever the detector's order")
            << QVector<Line>{{QRect(10, 50, 200, 20), "second"}, {QRect(10, 10, 200, 20), "first"}}
            << QStringList{"first", "second"};
        // The tops differ by 2 pixels, so sorting by y alone would already work, but the boxes
        // must still be recognised as one row. The 90 pixel gap earns a space even between Chinese
        // characters.
        QTest::newRow("one row, two columns: left first, a space between")
            << QVector<Line>{{QRect(300, 12, 200, 20), "右边"}, {QRect(10, 10, 200, 20), "左边"}}
            << QStringList{"左边 右边"};
        QTest::newRow("a Chinese line broken by the detector joins directly")
            << QVector<Line>{{QRect(10, 10, 100, 20), "设置已"}, {QRect(105, 10, 100, 20), "保存"}}
            << QStringList{"设置已保存"};
        // Same boxes as in the Chinese case above, overlapping by 5 pixels; the characters at the
        // joint decide whether a space goes in.
        QTest::newRow("a broken English line keeps the space")
            << QVector<Line>{{QRect(10, 10, 100, 20), "Settings"},
                             {QRect(105, 10, 100, 20), "saved"}}
            << QStringList{"Settings saved"};
        // The boxes share rows 25 to 29, 5 of their 20, which is too little to make them one row.
        QTest::newRow("overlapping rows that are not one row")
            << QVector<Line>{{QRect(10, 10, 200, 20), "upper"}, {QRect(300, 25, 200, 20), "lower"}}
            << QStringList{"upper", "lower"};
        QTest::newRow("empty texts leave no line")
            << QVector<Line>{{QRect(10, 10, 200, 20), ""}} << QStringList{};
    }
    void readingOrder() {
        QFETCH(QVector<Line>, lines);
        QFETCH(QStringList, text);
        QStringList read;
        for (const Line& line : ppocrText::inReadingOrder(lines))
            read << line.text;
        QCOMPARE(read, text);
    }

    // A row's pieces give one box around them all and a confidence weighted
    // by their characters; a row of one piece keeps its own.
    void readingOrderKeepsBoxesAndConfidence() {
        const QVector<Line> rows =
            ppocrText::inReadingOrder({{QRect(300, 12, 100, 20), "ab", 0.5f},
                                       {QRect(10, 10, 200, 20), "cdef", 0.8f},
                                       {QRect(10, 50, 200, 20), "below", 0.9f}});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].text, QStringLiteral("cdef ab"));
        // Corners are inclusive: the right edge is 300 + 100 - 1 = 399 and the bottom one 12 + 20
        // - 1 = 31.
        QCOMPARE(rows[0].box, QRect(QPoint(10, 10), QPoint(399, 31)));
        // (4 * 0.8 + 2 * 0.5) / 6 = 0.7; the space put between the pieces carries no weight.
        QVERIFY(qAbs(rows[0].confidence - 0.7f) < 1e-5f);
        QCOMPARE(rows[1].box, QRect(10, 50, 200, 20));
        QCOMPARE(rows[1].confidence, 0.9f);
    }

    void detectionSize_data() {
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<QSize>("input");
        QTest::newRow("screen region: rounded to 32") << QSize(500, 250) << QSize(512, 256);
        // Rounding is to the nearest multiple, not upwards: 300 / 32 = 9.4 gives 9 * 32 = 288.
        // Height 16 is raised to the minimum of 32.
        QTest::newRow("a thin strip gets at least 32") << QSize(300, 16) << QSize(288, 32);
        QTest::newRow("a whole tile") << QSize(1280, 1080) << QSize(1280, 1088);
    }
    void detectionSize() {
        QFETCH(QSize, tile);
        QFETCH(QSize, input);
        QCOMPARE(ppocrText::detectionSize(tile), input);
    }

    void detectionScale_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("scale");
        QTest::newRow("a region at its own size") << QSize(500, 250) << 1.0;
        QTest::newRow("4K at its own size") << QSize(3840, 2160) << 1.0;
        QTest::newRow("three screens wide at its own size") << QSize(5760, 1080) << 1.0;
        // 48 million pixels come down to 16 million, a third. The scale applies to both sides,
        // hence the square root. The rows above stay below that budget and are not enlarged.
        QTest::newRow("16000 x 3000 to the budget") << QSize(16000, 3000) << std::sqrt(1.0 / 3);
    }
    void detectionScale() {
        QFETCH(QSize, picture);
        QFETCH(double, scale);
        QVERIFY(qAbs(ppocrText::detectionScale(picture) - scale) < 1e-9);
    }

    // Tiles cover the picture, stay within their bound, and neighbours overlap
    // by at least a line of large text.
    void detectionTiles_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("count");
        QTest::newRow("a region: itself") << QSize(500, 250) << 1;
        QTest::newRow("exactly a tile") << QSize(1280, 1280) << 1;
        QTest::newRow("a pixel more") << QSize(1281, 100) << 2;
        QTest::newRow("full HD") << QSize(1920, 1080) << 2;
        QTest::newRow("three screens") << QSize(5760, 1080) << 5;
        QTest::newRow("a long strip") << QSize(9238, 40) << 8;
        // Four tiles of 1280 would reach 5120, but that leaves just 120 pixels to share over three
        // joints, less than the overlap needs, so a fifth tile is added.
        QTest::newRow("tall") << QSize(700, 5000) << 5;
    }
    void detectionTiles() {
        QFETCH(QSize, picture);
        QFETCH(int, count);
        const QVector<QRect> tiles = ppocrText::detectionTiles(picture);
        QCOMPARE(tiles.size(), count);
        QRegion covered;
        // Distinct top edges in the order met, one per row of tiles, for the vertical overlap
        // check after the loop.
        QVector<int> tops;
        for (int i = 0; i < tiles.size(); ++i) {
            const QRect& tile = tiles[i];
            QVERIFY(QRect(QPoint(), picture).contains(tile));
            QVERIFY(tile.width() <= detectionTileSide && tile.height() <= detectionTileSide);
            covered += tile;
            // Relies on tiles being listed row by row, so that the previous entry with the same y
            // is the left neighbour. right() is inclusive, hence the + 1.
            if (i > 0 && tiles[i - 1].y() == tile.y())
                QVERIFY(tiles[i - 1].right() - tile.left() + 1 >= detectionTileOverlap);
            if (!tops.contains(tile.y()))
                tops.append(tile.y());
        }
        // Takes the first tile's height for every row, so the tiles are expected to be equally
        // high.
        for (int k = 1; k < tops.size(); ++k)
            QVERIFY(tops[k - 1] + tiles[0].height() - tops[k] >= detectionTileOverlap);
        // Together with the contains() check in the loop this proves that the tiles leave no hole
        // and do not stick out.
        QVERIFY(covered == QRegion(QRect(QPoint(), picture)));
    }

    void joinAcrossTiles_data() {
        QTest::addColumn<QVector<QRect>>("boxes");
        // Parallel to `boxes`: entry i is the number of the tile in which box i was found.
        QTest::addColumn<QVector<int>>("tiles");
        QTest::addColumn<QVector<QRect>>("joined");
        QTest::newRow("a line cut by a tile's edge")
            << QVector<QRect>{QRect(0, 10, 100, 20), QRect(90, 11, 100, 20)} << QVector<int>{0, 1}
            << QVector<QRect>{QRect(0, 10, 190, 21)};
        QTest::newRow("seen twice in the overlap")
            << QVector<QRect>{QRect(50, 10, 100, 20), QRect(50, 10, 100, 20)} << QVector<int>{0, 1}
            << QVector<QRect>{QRect(50, 10, 100, 20)};
        // The half is only 8 high against 30, but lies wholly inside the other box, so the shared
        // height must not be judged by the taller one.
        QTest::newRow("half a line at a tile's top joins the whole")
            << QVector<QRect>{QRect(0, 100, 200, 30), QRect(0, 100, 200, 8)} << QVector<int>{0, 2}
            << QVector<QRect>{QRect(0, 100, 200, 30)};
        // The boxes overlap by 10 pixels as in the first row, but one tile saw them both as
        // separate, so they are not a line cut by a tile's edge.
        QTest::newRow("one tile's boxes stay as found")
            << QVector<QRect>{QRect(0, 10, 100, 20), QRect(90, 10, 100, 20)} << QVector<int>{0, 0}
            << QVector<QRect>{QRect(0, 10, 100, 20), QRect(90, 10, 100, 20)};
        QTest::newRow("lines of neighbouring rows stay apart")
            << QVector<QRect>{QRect(0, 0, 100, 20), QRect(50, 15, 100, 20)} << QVector<int>{0, 1}
            << QVector<QRect>{QRect(0, 0, 100, 20), QRect(50, 15, 100, 20)};
        // The first two boxes do not touch; the third, listed last, bridges them. Joining must
        // therefore carry on through chains and not depend on the order of the boxes.
        QTest::newRow("a long line over three tiles")
            << QVector<QRect>{QRect(0, 10, 100, 20), QRect(180, 10, 100, 20),
                              QRect(90, 10, 100, 20)}
            << QVector<int>{0, 2, 1} << QVector<QRect>{QRect(0, 10, 280, 20)};
    }
    // The pieces of a line the tiles cut, as one box: a tilted line stays
    // tilted (its upright union would hold parts of the lines beside it).
    void enclosing_data() {
        QTest::addColumn<QVector<ppocrText::LineBox>>("pieces");
        QTest::addColumn<double>("angle");
        QTest::addColumn<QSizeF>("size");
        const double slope = std::tan(M_PI / 180);
        // Both centres lie on one line through the origin, 1200 apart in x and so 1200 / cos(1
        // degree), about 1200.2, along the line. The pieces meet almost end to end, giving about
        // 2400 x 30.
        QTest::newRow("a line tilted by 1 degree over two tiles")
            << QVector<ppocrText::LineBox>{{QPointF(600, 100 + 600 * slope), QSizeF(1200, 30), 1},
                                           {QPointF(1800, 100 + 1800 * slope), QSizeF(1200, 30), 1}}
            << 1.0 << QSizeF(2400, 30);
        // x runs from 0 to 190 and y from 10 to 32, which gives 190 x 22 at angle 0.
        QTest::newRow("upright pieces: their union")
            << QVector<ppocrText::LineBox>{ppocrText::LineBox::of(QRect(0, 10, 100, 20)),
                                           ppocrText::LineBox::of(QRect(90, 12, 100, 20))}
            << 0.0 << QSizeF(190, 22);
    }
    void enclosing() {
        QFETCH(QVector<ppocrText::LineBox>, pieces);
        QFETCH(double, angle);
        QFETCH(QSizeF, size);
        const ppocrText::LineBox box = ppocrText::enclosing(pieces);
        // Tighter than for the drawn line above, as no pixels are involved here. Over a length of
        // 2400, 0.05 degrees already shifts one end against the other by about 2 pixels.
        QVERIFY2(std::abs(box.angle - angle) < 0.05, qPrintable(QString::number(box.angle)));
        QVERIFY2(
            std::abs(box.size.width() - size.width()) < 2 &&
                std::abs(box.size.height() - size.height()) < 2,
            qPrintable(QStringLiteral("%1 x %2").arg(box.size.width()).arg(box.size.height())));
    }

    void joinAcrossTiles() {
        QFETCH(QVector<QRect>, boxes);
        QFETCH(QVector<int>, tiles);
        QFETCH(QVector<QRect>, joined);
        QCOMPARE(ppocrText::joinAcrossTiles(boxes, tiles), joined);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it, where the full definition is known.
VELDRA_TEST_MAIN_WITH(PpocrTextTest, [] {})
#include "tst_ppocrText.moc"
