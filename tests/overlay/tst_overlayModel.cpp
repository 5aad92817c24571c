// The overlay's plain models: the background colour taken from the picture,
// the font size that fills the box, where the box and its bar go, and the
// font families chosen from the desktop's.
#include "overlay/backgroundColour.h"
#include "overlay/fontFit.h"
#include "overlay/overlayGeometry.h"
#include "overlay/paragraphText.h"
#include "overlay/placeFit.h"
#include "overlay/screenRegion.h"
#include "tests/support/testMain.h"

#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace {

// A ground with "text": dark or light stripes over `cover` of its area.
QImage stripes(const QColor& ground, const QColor& ink, double cover, QSize size = {300, 80}) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(ground);
    QPainter painter(&picture);
    // Ink takes the left `inked` columns of each ten, so a cover of 0.2 gives 2 dark columns and 8
    // of ground. The widths used with ink are multiples of ten, which makes the share exact. A
    // cover of 0 gives rectangles of no width and leaves the ground untouched.
    const int period = 10;
    const int inked = int(std::round(period * cover));
    for (int x = 0; x < size.width(); x += period)
        painter.fillRect(x, 0, inked, size.height(), ink);
    return picture;
}

// Noise of ±`spread` on every channel, as JPEG and subpixel text leave it.
QImage noisy(QImage picture, int spread) {
    // The seed is fixed, so the same noise comes out on each run and a failure can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            auto jitter = [&](int v) {
                // For a spread of 3, bounded(7) gives 0 to 6 and the subtraction turns that into
                // -3 to 3, evenly spread, so the mean of a mid-range channel stays where it was.
                // The clamp matters for the black stripes, whose channels would otherwise go below
                // 0.
                return std::clamp(v + int(random.bounded(2 * spread + 1)) - spread, 0, 255);
            };
            picture.setPixelColor(x, y,
                                  QColor(jitter(c.red()), jitter(c.green()), jitter(c.blue())));
        }
    return picture;
}

int distance(const QColor& a, const QColor& b) {
    // The largest difference of one channel, not a sum: (200, 120, 40) and (202, 119, 40) are 2
    // apart. A tolerance therefore bounds each channel by itself.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// Text of `characters` glyphs, each as wide as the size, lines 1.25 sizes high.
std::function<int(int)> blockText(int characters, int width) {
    // The captures are copies, because the returned function is called after the parameters of
    // blockText() are gone.
    return [=](int size) {
        // A glyph wider than the whole line still gets a line of its own. Without the lower bound,
        // a size above `width` would give 0 per line and a division by zero below.
        const int perLine = std::max(1, width / size);
        // Division rounded up: 40 characters at 10 per line give (40 + 9) / 10 = 4 lines, and 41
        // give 5. Together with the rounded-up line height this makes the total never fall as the
        // size grows, so there is one largest size that fits.
        const int lines = (characters + perLine - 1) / perLine;
        return lines * int(std::ceil(size * 1.25));
    };
}

// The same for several texts: each character a glyph as wide as the size.
int textsHeight(const QStringList& texts, int size, int width) {
    // The paragraphs are joined without a separator and wrapped as one run, so a paragraph break
    // costs no line here. The cases below pass one paragraph per place, for which this makes no
    // difference.
    return blockText(int(texts.join(QString()).size()), width)(size);
}

// One paragraph of `count` characters. The letter does not matter, since textsHeight() looks at
// the length alone.
QStringList glyphs(int count) {
    return {QString(count, u'x')};
}

} // namespace

// QtTest keeps the values of a data column as meta types, so these have to be declared before the
// class below names them in addColumn() and QFETCH.
Q_DECLARE_METATYPE(overlay::ScreenPlace)
Q_DECLARE_METATYPE(QVector<QRect>)
Q_DECLARE_METATYPE(QVector<int>)
Q_DECLARE_METATYPE(QVector<QStringList>)

class OverlayModelTest : public QObject {
    Q_OBJECT

private slots:
    // Flat grounds must come back exactly, with tolerance 0, even where the ink covers 40 % of the
    // picture: an average over all pixels would be pulled towards the ink and fail.
    void background_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<int>("tolerance");
        const QColor paper(Qt::white), night(30, 30, 30), note(255, 243, 176);
        QTest::newRow("black text on white") << stripes(paper, Qt::black, 0.2) << paper << 0;
        QTest::newRow("light text on a dark theme")
            << stripes(night, QColor(220, 220, 220), 0.3) << night << 0;
        QTest::newRow("text over 40 % of a yellow note")
            << stripes(note, QColor(60, 40, 0), 0.4) << note << 0;
        // The noise spreads the red channel over 197 to 203, and the other two likewise. A
        // tolerance of 2 accepts a mean near the true ground but rejects the outermost values.
        QTest::newRow("noisy ground: its mean, not a bucket's edge")
            << noisy(stripes(QColor(200, 120, 40), Qt::black, 0.2), 3) << QColor(200, 120, 40) << 2;
        QTest::newRow("a large picture, sampled")
            << stripes(paper, Qt::black, 0.3, {3000, 2000}) << paper << 0;
        // The smallest picture there is, with no stripe in it. Any step or margin used in sampling
        // must still hit this one pixel.
        QTest::newRow("one pixel") << stripes(note, note, 0, {1, 1}) << note << 0;
        // A null image has no pixels to read, and the answer is a defined colour, white.
        QTest::newRow("no picture: white") << QImage() << paper << 0;
    }
    void background() {
        QFETCH(QImage, picture);
        QFETCH(QColor, expected);
        QFETCH(int, tolerance);
        const QColor got = overlay::sampleBackground(picture);
        QVERIFY2(distance(got, expected) <= tolerance, qPrintable(got.name()));
    }

    // The two pure colours are the telling rows. Blue and green have the same HSL lightness, (255
    // + 0) / 2, yet the first needs light text and the second dark text, so the choice has to
    // weigh the channels by how bright they look.
    void textColour_data() {
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<bool>("darkText");
        QTest::newRow("white") << QColor(Qt::white) << true;
        QTest::newRow("black") << QColor(Qt::black) << false;
        QTest::newRow("yellow note") << QColor(255, 243, 176) << true;
        QTest::newRow("dark blue") << QColor(20, 40, 120) << false;
        QTest::newRow("pure blue is dark") << QColor(0, 0, 255) << false;
        QTest::newRow("pure green is light") << QColor(0, 255, 0) << true;
    }
    void textColour() {
        QFETCH(QColor, ground);
        QFETCH(bool, darkText);
        const QColor text = overlay::textColourOn(ground);
        // Checks the side the ink falls on and leaves its exact shade free.
        QCOMPARE(text.lightness() < 128, darkText);
    }

    // The expected sizes follow from blockText(). For the row with 10 characters in a box 50 px
    // high, size 40 puts 10 glyphs on one line of 50 px, while size 41 leaves room for 9, wraps to
    // two lines of 52 px and needs 104. A box with room to spare keeps its height and does not
    // shrink to the text.
    void fit_data() {
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("boxHeight");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("height");
        // 10 glyphs in 400 px: one line up to size 40 (50 px high).
        QTest::newRow("short text stops at the maximum")
            << 10 << 400 << 200 << 12 << 30 << 30 << 200;
        QTest::newRow("one line as high as the box") << 10 << 400 << 50 << 12 << 72 << 40 << 50;
        // 40 glyphs in 200 px: size 20 gives 4 lines of 25 = 100.
        QTest::newRow("wrapped text fills the box") << 40 << 200 << 100 << 12 << 72 << 20 << 100;
        QTest::newRow("fits exactly at the minimum") << 40 << 120 << 60 << 12 << 72 << 12 << 60;
        // At 12 px a line of 120 px holds 10 glyphs, so 200 characters take 20 lines of 15 px. The
        // size stops at the minimum and the height becomes 300 instead of the 40 asked for.
        QTest::newRow("overflow at the minimum grows the box")
            << 200 << 120 << 40 << 12 << 72 << 12 << 300;
        // When the limits cross, the minimum wins: the size is 12 although the maximum says 8.
        QTest::newRow("maximum below minimum") << 5 << 400 << 200 << 12 << 8 << 12 << 200;
    }
    void fit() {
        QFETCH(int, characters);
        QFETCH(int, width);
        QFETCH(int, boxHeight);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, size);
        QFETCH(int, height);
        const auto heightAt = blockText(characters, width);
        const overlay::FontFit fit = overlay::fitFont(heightAt, boxHeight, minimum, maximum);
        QCOMPARE(fit.pixelSize, size);
        QCOMPARE(fit.height, height);
        // Whatever the case: the text fits the box it gets, and one size
        // more would not fit the box asked for (unless at the maximum).
        QVERIFY(heightAt(fit.pixelSize) <= fit.height);
        // The limit is the larger of the two bounds because of the row where the maximum lies
        // below the minimum. In the overflow row the second half holds as well, since a text too
        // high at 12 px is too high at 13.
        QVERIFY(fit.pixelSize >= std::max(minimum, maximum) ||
                heightAt(fit.pixelSize + 1) > boxHeight);
    }

    // Texts fitted over their own places; nothing where one box reads
    // better. Box 600×300; sizes start at 12, 40 glyphs at 20 px fill a
    // place 200 px wide 4 lines high (100 px).
    void places_data() {
        QTest::addColumn<QVector<QRect>>("places");
        QTest::addColumn<QVector<QStringList>>("texts");
        QTest::addColumn<QVector<int>>("maximum");
        QTest::addColumn<QVector<int>>("lineHeights");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QVector<QRect>>("rects");
        QTest::addColumn<QVector<int>>("sizes");
        const QRect left(0, 0, 200, 100), right(300, 0, 200, 100);
        QTest::newRow("two columns, each in its place")
            << QVector<QRect>{left, right} << QVector<QStringList>{glyphs(40), glyphs(40)}
            << QVector<int>{72, 72} << QVector<int>{25, 25} << true << QVector<QRect>{left, right}
            << QVector<int>{20, 20};
        // Alone, the 40 glyphs would take size 20. The 60 glyphs fit at 16, with 12 per line and 5
        // lines of 20 px, but not at 17, which needs 6 lines of 22 px. Line heights of 25 and 26
        // count as alike, so both texts get 16.
        QTest::newRow("alike columns end alike, the smaller size")
            << QVector<QRect>{left, right} << QVector<QStringList>{glyphs(40), glyphs(60)}
            << QVector<int>{72, 72} << QVector<int>{25, 26} << true << QVector<QRect>{left, right}
            << QVector<int>{16, 16};
        // Line heights of 40 and 25 are too far apart to be levelled. The heading stops at 32
        // because one line then takes the full 40 px of its place, and at 33 it would take 42.
        QTest::newRow("a heading keeps its own size over the body")
            << QVector<QRect>{QRect(0, 0, 400, 40), QRect(0, 60, 200, 100)}
            << QVector<QStringList>{glyphs(10), glyphs(40)} << QVector<int>{72, 72}
            << QVector<int>{40, 25} << true
            << QVector<QRect>{QRect(0, 0, 400, 40), QRect(0, 60, 200, 100)} << QVector<int>{32, 20};
        // Ten glyphs would fill this place at a larger size. The text's own maximum of 14 holds it
        // back.
        QTest::newRow("never above its maximum")
            << QVector<QRect>{left} << QVector<QStringList>{glyphs(10)} << QVector<int>{14}
            << QVector<int>{25} << true << QVector<QRect>{left} << QVector<int>{14};
        // 40 glyphs at 12 px need 4 lines of 15 in 120 px.
        QTest::newRow("a long text takes the room below, up to the next place")
            << QVector<QRect>{QRect(0, 0, 120, 30), QRect(0, 80, 120, 30)}
            << QVector<QStringList>{glyphs(40), glyphs(5)} << QVector<int>{72, 72}
            << QVector<int>{15, 15} << true
            << QVector<QRect>{QRect(0, 0, 120, 78), QRect(0, 80, 120, 30)} << QVector<int>{12, 12};
        // The next place starts at 50, so growing down gives 48 px where 60 are needed at 12 px.
        // Widened to the box's 600 px, the text fits at 19 with 31 glyphs per line and 2 lines of
        // 24 px; size 20 would need 50 px. The short text below has the same line height and
        // follows to 19.
        QTest::newRow("then the room beside it")
            << QVector<QRect>{QRect(0, 0, 120, 30), QRect(0, 50, 120, 30)}
            << QVector<QStringList>{glyphs(40), glyphs(5)} << QVector<int>{72, 72}
            << QVector<int>{15, 15} << true
            << QVector<QRect>{QRect(0, 0, 600, 48), QRect(0, 50, 120, 30)} << QVector<int>{19, 19};
        // At 12 px even the full 600 px hold 50 glyphs per line, so 4000 glyphs need 80 lines,
        // 1200 px in a box of 300. One text that cannot be placed gives up the whole layout,
        // including the column that would fit.
        QTest::newRow("too long for any room: one box")
            << QVector<QRect>{left, right} << QVector<QStringList>{glyphs(40), glyphs(4000)}
            << QVector<int>{72, 72} << QVector<int>{25, 25} << false << QVector<QRect>{}
            << QVector<int>{};
        // The places share a square of 50 px. The texts are short enough for either place, so the
        // overlap alone decides.
        QTest::newRow("overlapping places: one box")
            << QVector<QRect>{left, QRect(150, 50, 200, 100)}
            << QVector<QStringList>{glyphs(10), glyphs(10)} << QVector<int>{72, 72}
            << QVector<int>{25, 25} << false << QVector<QRect>{} << QVector<int>{};
        // The place begins inside the box but reaches 700 by 350, past its 600 by 300. Partly
        // outside is enough to refuse it.
        QTest::newRow("a place off the box: one box")
            << QVector<QRect>{QRect(500, 250, 200, 100)} << QVector<QStringList>{glyphs(10)}
            << QVector<int>{72} << QVector<int>{25} << false << QVector<QRect>{} << QVector<int>{};
    }
    void places() {
        QFETCH(QVector<QRect>, places);
        QFETCH(QVector<QStringList>, texts);
        QFETCH(QVector<int>, maximum);
        QFETCH(QVector<int>, lineHeights);
        QFETCH(bool, fits);
        const auto fitted = overlay::fitPlaces(places, texts, maximum, lineHeights,
                                               QRect(0, 0, 600, 300), 12, textsHeight);
        QCOMPARE(fitted.has_value(), fits);
        // With no fit there is nothing to compare. The comparison above has already checked that
        // this was expected.
        if (!fitted)
            return;
        QVector<QRect> rects;
        QVector<int> sizes;
        for (int i = 0; i < fitted->size(); ++i) {
            const overlay::PlacedFit& fit = fitted->at(i);
            rects << fit.rect;
            sizes << fit.pixelSize;
            // Measured again at the final size and width, because levelling and widening change
            // both after a text was first fitted.
            QVERIFY(textsHeight(texts[i], fit.pixelSize, fit.rect.width()) <= fit.rect.height());
        }
        QTEST(rects, "rects");
        QTEST(sizes, "sizes");
    }

    // The bar is 300 by 30 in each case. `region`, `screen` and `window` are global, while `box`
    // and `bar` are relative to the window's top-left corner.
    void placement_data() {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<int>("boxHeight");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QRect>("bar");
        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("bar under the box")
            << QRect(100, 200, 400, 100) << 100 << screen << false << QRect(100, 200, 400, 130)
            << QRect(0, 0, 400, 100) << QRect(0, 100, 300, 30);
        QTest::newRow("narrow box: the window holds the wider bar")
            << QRect(100, 200, 50, 20) << 20 << screen << false << QRect(100, 200, 300, 50)
            << QRect(0, 0, 50, 20) << QRect(0, 20, 300, 30);
        // Below the box the bar would end at 1080 + 30, off the screen. It goes above, so the
        // window starts 30 px higher at 970 and the box sits at 30 inside it.
        QTest::newRow("at the screen's foot: bar above")
            << QRect(100, 1000, 400, 80) << 80 << screen << false << QRect(100, 970, 400, 110)
            << QRect(0, 30, 400, 80) << QRect(0, 0, 300, 30);
        QTest::newRow("whole screen high: bar inside the box's foot")
            << QRect(0, 0, 1920, 1080) << 1080 << screen << false << QRect(0, 0, 1920, 1080)
            << QRect(0, 0, 1920, 1080) << QRect(0, 1050, 300, 30);
        // A bar starting at 1800 would end at 2100. The window moves left to 1920 - 300 = 1620,
        // and the box is set 180 px into it so that it still covers the region.
        QTest::newRow("at the right edge: bar moved onto the screen")
            << QRect(1800, 100, 120, 40) << 40 << screen << false << QRect(1620, 100, 300, 70)
            << QRect(180, 0, 120, 40) << QRect(0, 40, 300, 30);
        QTest::newRow("box grows downward")
            << QRect(100, 200, 400, 100) << 250 << screen << false << QRect(100, 200, 400, 280)
            << QRect(0, 0, 400, 250) << QRect(0, 250, 300, 30);
        // From 900 down there are 180 px of screen, so the box gets those instead of 400. That
        // leaves no room underneath and the bar goes above, at 870.
        QTest::newRow("growth stops at the screen's foot")
            << QRect(100, 900, 400, 100) << 400 << screen << false << QRect(100, 870, 400, 210)
            << QRect(0, 30, 400, 180) << QRect(0, 0, 300, 30);
        // A full-screen window covers its screen, so the positions inside it are the global ones
        // less the screen's corner: 2020 - 1920 = 100.
        QTest::newRow("second screen, full-screen window")
            << QRect(2020, 300, 400, 100) << 100 << QRect(1920, 0, 1280, 1024) << true
            << QRect(1920, 0, 1280, 1024) << QRect(100, 300, 400, 100) << QRect(100, 400, 300, 30);
    }
    void placement() {
        QFETCH(QRect, region);
        QFETCH(int, boxHeight);
        QFETCH(QRect, screen);
        QFETCH(bool, fullScreen);
        const overlay::OverlayGeometry placed =
            overlay::placeOverlay(region, boxHeight, QSize(300, 30), screen, fullScreen);
        QTEST(placed.window, "window");
        QTEST(placed.box, "box");
        QTEST(placed.bar, "bar");
        // The bar holds the buttons, so in each case it has to lie wholly on the screen once moved
        // back to global coordinates.
        QVERIFY(screen.contains(placed.bar.translated(placed.window.topLeft())));
    }

    void tinyRegionsGrow_data() {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QRect>("grown");
        QTest::newRow("a click's 1x1 region") << QRect(500, 400, 1, 1) << QRect(500, 400, 300, 60);
        // Growing right and down would leave the screen, so the region is pushed back: 1920 - 300
        // = 1620 and 1080 - 60 = 1020.
        QTest::newRow("at the screen's corner")
            << QRect(1919, 1079, 1, 1) << QRect(1620, 1020, 300, 60);
        QTest::newRow("large enough already") << QRect(10, 10, 400, 100) << QRect(10, 10, 400, 100);
    }
    void tinyRegionsGrow() {
        QFETCH(QRect, region);
        QFETCH(QRect, grown);
        QCOMPARE(overlay::atLeast(region, QSize(300, 60), QRect(0, 0, 1920, 1080)), grown);
    }

    // The capture's region (picture pixels) to where the overlay window goes.
    void toLogical_data() {
        using overlay::ScreenPlace;
        QTest::addColumn<QList<ScreenPlace>>("screens");
        QTest::addColumn<QRect>("device");
        QTest::addColumn<QRect>("logical");
        // Each place is a pair: the screen's logical rectangle first, then the part of the picture
        // that shows it.
        const QList<ScreenPlace> one = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)}};
        QTest::newRow("scale 1") << one << QRect(10, 20, 300, 40) << QRect(10, 20, 300, 40);
        const QList<ScreenPlace> two = {{QRect(0, 0, 960, 540), QRect(0, 0, 1920, 1080)}};
        // The region covers device columns 201 to 600, which are halves of logical columns 100 to
        // 300. Both ends are kept whole, as rounding inward would leave a strip of the source
        // uncovered. Rows 103 to 302 become 51 to 151 in the same way.
        QTest::newRow("scale 2: odd pixels rounded outward")
            << two << QRect(201, 103, 400, 200) << QRect(QPoint(100, 51), QPoint(300, 151));
        // xcb keeps a screen's top-left in root pixels.
        const QList<ScreenPlace> xcbMixed = {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)},
                                             {QRect(1920, 0, 640, 400), QRect(1920, 0, 1280, 800)}};
        // The offset within the screen is scaled, not the position itself: 2020 - 1920 = 100
        // device pixels are 50 logical ones, added to the screen's logical left of 1920.
        QTest::newRow("xcb, second screen at scale 2")
            << xcbMixed << QRect(2020, 100, 200, 100) << QRect(1970, 50, 100, 50);
        // A compositor's picture is at the largest scale all over.
        const QList<ScreenPlace> waylandMixed = {
            {QRect(0, 0, 1280, 800), QRect(0, 0, 2560, 1600)},
            {QRect(1280, 0, 640, 400), QRect(2560, 0, 1280, 800)}};
        QTest::newRow("wayland, scale-1 screen in a scale-2 picture")
            << waylandMixed << QRect(200, 240, 480, 280) << QRect(100, 120, 240, 140);
        QTest::newRow("wayland, on the scale-2 screen")
            << waylandMixed << QRect(2660, 100, 200, 100) << QRect(1330, 50, 100, 50);
        // 50 columns lie on the first screen and 150 on the second, so the second one's scale and
        // origin serve for the whole region: (1870 - 1920) / 2 = -25, giving 1895.
        QTest::newRow("across two screens: the one with more of it")
            << xcbMixed << QRect(1870, 100, 200, 100) << QRect(1895, 50, 100, 50);
        QTest::newRow("on no screen: as it is")
            << one << QRect(3000, 0, 10, 10) << QRect(3000, 0, 10, 10);
    }
    void toLogical() {
        QFETCH(QList<overlay::ScreenPlace>, screens);
        QFETCH(QRect, device);
        QTEST(overlay::toLogical(device, screens), "logical");
    }

    // The desktop's family comes first and one Chinese family at most follows it. Noto Sans CJK SC
    // wins from the last position, so a preferred name outranks its place in the list. A desktop
    // family that is Chinese itself is not listed twice.
    void families_data() {
        QTest::addColumn<QString>("general");
        QTest::addColumn<QStringList>("chinese");
        QTest::addColumn<QStringList>("expected");
        const QString dejaVu = QStringLiteral("DejaVu Sans");
        QTest::newRow("preferred sans over what comes first")
            << dejaVu << QStringList{"AR PL UMing CN", "WenQuanYi Micro Hei", "Noto Sans CJK SC"}
            << QStringList{dejaVu, "Noto Sans CJK SC"};
        QTest::newRow("none preferred: the first Chinese family")
            << dejaVu << QStringList{"Some Song", "Other Hei"} << QStringList{dejaVu, "Some Song"};
        QTest::newRow("no Chinese family") << dejaVu << QStringList{} << QStringList{dejaVu};
        QTest::newRow("the desktop's family is Chinese already")
            << "WenQuanYi Micro Hei" << QStringList{"WenQuanYi Micro Hei"}
            << QStringList{"WenQuanYi Micro Hei"};
    }
    void families() {
        QFETCH(QString, general);
        QFETCH(QStringList, chinese);
        QTEST(overlay::overlayFamilies(general, chinese), "expected");
    }

    // What the fitting relies on: wrapping in a fixed width, so a taller
    // font never makes the text shorter, and a word longer than the width
    // breaks instead of running out of the box.
    void paragraphHeights() {
        const QStringList text = {QStringLiteral("Supercalifragilisticexpialidocious words"),
                                  QStringLiteral("中文和 English 混排的一段文字，用来量高度。")};
        for (const int width : {30, 120, 600}) {
            // Heights are compared within one width, so the count starts again for each.
            int previous = 0;
            for (int size = 8; size <= 72; ++size) {
                const int height =
                    overlay::paragraphsHeight(text, overlay::overlayFont(size), width);
                QVERIFY2(height >= previous,
                         qPrintable(QStringLiteral("width %1, size %2").arg(width).arg(size)));
                previous = height;
            }
        }
        const QFont font = overlay::overlayFont(16);
        const QStringList word = {QStringLiteral("Supercalifragilisticexpialidocious")};
        // The word takes one line at 4000 px. At 40 px it must break inside itself into more than
        // three, as there is no space to wrap at.
        QVERIFY(overlay::paragraphsHeight(word, font, 40) >
                3 * overlay::paragraphsHeight(word, font, 4000));
    }
};

VELDRA_TEST_MAIN_WITH(OverlayModelTest, [] {})
#include "tst_overlayModel.moc"
