// The selection maths: mapping between window and device pixels per screen,
// the drag, keyboard steps and clamping to the desktop.
#include "capture/selectionGeometry.h"
#include "tests/support/testMain.h"

using capture::ScreenMap;
using capture::SelectionGeometry;

// Lets a ScreenMap, and a list of them, be a column of a test table and come back out through
// QFETCH.
Q_DECLARE_METATYPE(ScreenMap)

namespace {

// Origin and size are in desktop device pixels, so a screen's right-hand neighbour starts at x + w
// whatever the ratio. The ratio is device pixels per logical window pixel; the unit is how many
// picture pixels one of the screen's own pixels fills, 1.0 unless the compositor enlarged it.
ScreenMap screenAt(int x, int y, int w, int h, qreal ratio, qreal unit = 1.0) {
    ScreenMap map;
    map.origin = QPoint(x, y);
    map.size = QSize(w, h);
    map.ratio = ratio;
    map.unit = unit;
    return map;
}

// Applies "p x y" press, "d x y" drag, "r x y" release, "m dx dy" move and
// "s dx dy" resize steps.
bool play(SelectionGeometry& geometry, const QStringList& steps) {
    // Both numbers are read before the letter is looked at, so each step needs all three parts
    // with single spaces between them. Text that is not a number reads as 0.
    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        const QPoint p(parts.at(1).toInt(), parts.at(2).toInt());
        switch (parts.at(0).at(0).toLatin1()) {
        case 'p':
            geometry.press(p);
            break;
        case 'd':
            geometry.drag(p);
            break;
        case 'r':
            geometry.release(p);
            break;
        // For the two key steps the point holds a distance rather than a position: "m -1 0" is one
        // step left. How many pixels a step covers is up to the geometry.
        case 'm':
            geometry.move(p.x(), p.y());
            break;
        case 's':
            geometry.resize(p.x(), p.y());
            break;
        // An unknown letter ends the play with the earlier steps already applied; the callers'
        // QVERIFY then fails the row, so a mistyped step cannot pass as one that did nothing.
        default:
            return false;
        }
    }
    return true;
}

// A compositor's picture of two 1280 x 800 outputs side by side, the left at
// scale 1 and the right at 2, composed at 2: the left one enlarged.
const QList<ScreenMap> mixed{screenAt(0, 0, 2560, 1600, 2.0, 2.0),
                             screenAt(2560, 0, 1280, 800, 2.0, 1.0)};

} // namespace

// Each slot runs once per row of the _data function that shares its name. The step tests build a
// new geometry for every row, so no press, offset or drag carries over from one row to the next.
class SelectionGeometryTest : public QObject {
    Q_OBJECT

private slots:
    // Window-local positions (logical) to desktop device pixels and back.
    void mapping_data() {
        QTest::addColumn<ScreenMap>("screen");
        QTest::addColumn<QPointF>("local");
        QTest::addColumn<QPoint>("device");

        QTest::newRow("single screen, ratio 1")
            << screenAt(0, 0, 1920, 1080, 1.0) << QPointF(100, 50) << QPoint(100, 50);
        // 150.5 * 2 = 301 and 101.5 * 2 = 203: the odd device pixels are reachable only if the
        // fraction of the logical position survives until after the multiplication.
        QTest::newRow("ratio 2, between logical pixels")
            << screenAt(0, 0, 1920, 1080, 2.0) << QPointF(150.5, 101.5) << QPoint(301, 203);
        // 1000 / 1.5 has no exact binary form, so multiplying it back may land a hair beside 1000;
        // the mapping still has to give exactly 1000 and 601.
        QTest::newRow("ratio 1.5") << screenAt(0, 0, 1920, 1080, 1.5)
                                   << QPointF(1000 / 1.5, 601 / 1.5) << QPoint(1000, 601);
        // The origin is added, not scaled: the second screen of a mixed pair.
        QTest::newRow("right screen at 1920, ratio 2")
            << screenAt(1920, 0, 2560, 1440, 2.0) << QPointF(10, 20) << QPoint(1940, 40);
        // -1280 + 80 * 1.25 = -1180 and 1080 + 40 * 1.25 = 1130: a negative origin goes through
        // the same sum.
        QTest::newRow("screen below and left, ratio 1.25")
            << screenAt(-1280, 1080, 1280, 1024, 1.25) << QPointF(80, 40) << QPoint(-1180, 1130);
        // A drag held by one screen's window and continued on another.
        QTest::newRow("outside the window, ratio 2")
            << screenAt(1920, 0, 2560, 1440, 2.0) << QPointF(-100, 30) << QPoint(1720, 60);
    }
    void mapping() {
        QFETCH(ScreenMap, screen);
        QFETCH(QPointF, local);
        QFETCH(QPoint, device);
        QCOMPARE(screen.toDevice(local), device);
        // What Qt's xcb platform reports for that device pixel: rounded.
        QCOMPARE(screen.toLogicalPoint(device), QPoint(qRound(local.x()), qRound(local.y())));
        // Unlike the rounded logical point, this way back keeps the fraction: device pixel 301 at
        // ratio 2 gives 150.5, where the rounded one gives 151. The small tolerance allows for the
        // division.
        const QPointF back = screen.toLocal(device);
        QVERIFY(qAbs(back.x() - local.x()) < 1e-9 && qAbs(back.y() - local.y()) < 1e-9);
        // A rectangle's size is divided by the ratio without the origin having a part in it: 30 x
        // 20 device pixels are 15 x 10 logical ones at ratio 2.
        const QRectF rect = screen.toLocal(QRect(device, QSize(30, 20)));
        QCOMPARE(rect.size(), QSizeF(30 / screen.ratio, 20 / screen.ratio));
    }

    void desktopBounds_data() {
        QTest::addColumn<QList<ScreenMap>>("screens");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("one screen")
            << QList<ScreenMap>{screenAt(0, 0, 1920, 1080, 2.0)} << QRect(0, 0, 1920, 1080);
        // Sizes are device pixels already, so the ratio must not be applied again: 1920 + 3840 =
        // 5760 wide, and the taller screen gives the height.
        QTest::newRow("side by side, mixed ratios")
            << QList<ScreenMap>{screenAt(0, 0, 1920, 1080, 1.0), screenAt(1920, 0, 3840, 2160, 2.0)}
            << QRect(0, 0, 5760, 2160);
        // From -1280 to 1920 is 3200 wide, and 200 + 1024 = 1224 is the lowest edge. The bounds
        // are one rectangle, so they also take in corners that no screen covers.
        QTest::newRow("one left of the origin")
            << QList<ScreenMap>{screenAt(0, 0, 1920, 1080, 1.0),
                                screenAt(-1280, 200, 1280, 1024, 1.25)}
            << QRect(-1280, 0, 3200, 1224);
    }
    void desktopBounds() {
        QFETCH(QList<ScreenMap>, screens);
        QFETCH(QRect, bounds);
        QCOMPARE(capture::desktopBounds(screens), bounds);
    }

    // Each step: "p x y" press, "d x y" drag, "r x y" release, "m dx dy"
    // move, "s dx dy" resize. The selection after the last step.
    void steps_data() {
        // Expected selections written as two points include both of them, as QRect does: 10 to 30
        // is 21 pixels wide.
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<bool>("dragging");

        const QRect hd(0, 0, 1920, 1080);
        QTest::newRow("nothing pressed") << hd << QStringList() << QRect() << false;
        // The button is down, so a drag is running although nothing is selected yet; the two
        // states are separate.
        QTest::newRow("press only") << hd << QStringList{"p 10 10"} << QRect() << true;
        QTest::newRow("click without moving")
            << hd << QStringList{"p 10 10", "r 10 10"} << QRect() << false;
        QTest::newRow("drag down-right includes both ends")
            << hd << QStringList{"p 10 20", "d 30 40"} << QRect(QPoint(10, 20), QPoint(30, 40))
            << true;
        // The release carries the pointer to its last place itself, with no drag step before it,
        // and the corners are put in order whichever way the pointer went.
        QTest::newRow("drag up-left") << hd << QStringList{"p 30 40", "r 10 20"}
                                      << QRect(QPoint(10, 20), QPoint(30, 40)) << false;
        QTest::newRow("a slip of three pixels selects nothing")
            << hd << QStringList{"p 10 10", "r 13 12"} << QRect() << false;
        // Three pixels on both axes still count as a slip, though the diagonal is longer than
        // four: the threshold looks at each axis by itself.
        QTest::newRow("a slip back to the start selects nothing")
            << hd << QStringList{"p 10 10", "d 13 13", "r 10 11"} << QRect() << false;
        // Pixels 10 to 14 with both ends counted are five, so a distance of four gives a width of
        // 5.
        QTest::newRow("four pixels make a drag")
            << hd << QStringList{"p 10 10", "r 14 10"} << QRect(10, 10, 5, 1) << false;
        QTest::newRow("one pixel wide")
            << hd << QStringList{"p 5 5", "r 5 9"} << QRect(5, 5, 1, 5) << false;
        // The limit is the last pixel inside the desktop, 1919 and 1079, not its width and height.
        QTest::newRow("pointer past the desktop is clamped")
            << hd << QStringList{"p 1900 1000", "d 2500 1300"}
            << QRect(QPoint(1900, 1000), QPoint(1919, 1079)) << true;
        QTest::newRow("clamped on a desktop left of the origin")
            << QRect(-1280, 0, 3200, 1224) << QStringList{"p -1200 10", "d -5000 -40"}
            << QRect(QPoint(-1280, 0), QPoint(-1200, 10)) << true;
        QTest::newRow("move right adds, never multiplies")
            << hd << QStringList{"p 100 100", "d 200 150", "m 1 0", "m 1 0", "m 1 0"}
            << QRect(QPoint(103, 100), QPoint(203, 150)) << true;
        QTest::newRow("move left and up")
            << hd << QStringList{"p 100 100", "d 200 150", "m -1 0", "m 0 -1"}
            << QRect(QPoint(99, 99), QPoint(199, 149)) << true;
        // The move's offset stays between pointer and selection: the release at 210, 160 ends at
        // 212, 161. Without it the selection would jump back at the next pointer event.
        QTest::newRow("pointer keeps the moved offset")
            << hd << QStringList{"p 100 100", "d 200 150", "m 2 1", "r 210 160"}
            << QRect(QPoint(102, 101), QPoint(212, 161)) << false;
        // Only four of the ten pixels are free before 1919, so both edges move by four and the
        // width stays 16.
        QTest::newRow("move stops at the right edge")
            << hd << QStringList{"p 1900 10", "d 1915 20", "m 10 0"}
            << QRect(QPoint(1904, 10), QPoint(1919, 20)) << true;
        QTest::newRow("move stops at the top-left corner")
            << hd << QStringList{"p 2 3", "d 10 10", "m -5 -5"} << QRect(QPoint(0, 0), QPoint(8, 7))
            << true;
        QTest::newRow("resize grows right and down")
            << hd << QStringList{"p 10 10", "d 20 20", "s 1 0", "s 0 1"}
            << QRect(QPoint(10, 10), QPoint(21, 21)) << true;
        QTest::newRow("resize shrinks") << hd << QStringList{"p 10 10", "d 20 20", "s -3 -2"}
                                        << QRect(QPoint(10, 10), QPoint(17, 18)) << true;
        // The drag of two pixels alone would be a slip, yet after the key step a selection of one
        // pixel stands: a resize makes even a short drag count.
        QTest::newRow("resize never below one pixel")
            << hd << QStringList{"p 10 10", "d 12 12", "s -5 -5"} << QRect(10, 10, 1, 1) << true;
        // The right and bottom edges move even when they are the pressed corner: 100 + 2 = 102 and
        // 100 - 1 = 99, while the corner under the pointer stays at 50, 50.
        QTest::newRow("resize moves the right edge when dragging leftwards")
            << hd << QStringList{"p 100 100", "d 50 50", "s 2 -1"}
            << QRect(QPoint(50, 50), QPoint(102, 99)) << true;
        QTest::newRow("resize stops at the desktop's edge")
            << hd << QStringList{"p 1910 1070", "d 1915 1075", "s 20 20"}
            << QRect(QPoint(1910, 1070), QPoint(1919, 1079)) << true;
        // The resize adds 5 to the pointer's end only: 40 + 5 = 45, while the pressed corner stays
        // at 10.
        QTest::newRow("resize then the pointer keeps the offset")
            << hd << QStringList{"p 10 10", "d 20 20", "s 5 0", "r 40 30"}
            << QRect(QPoint(10, 10), QPoint(45, 30)) << false;
        QTest::newRow("keys before any press do nothing")
            << hd << QStringList{"m 5 5", "s 5 5"} << QRect() << false;
        QTest::newRow("drag after release is ignored")
            << hd << QStringList{"p 10 10", "r 20 20", "d 90 90"}
            << QRect(QPoint(10, 10), QPoint(20, 20)) << false;
        QTest::newRow("mixed screens: spans into the ratio-2 screen")
            << QRect(0, 0, 5760, 2160) << QStringList{"p 1800 500", "r 2100 700"}
            << QRect(QPoint(1800, 500), QPoint(2100, 700)) << false;
    }
    void steps() {
        QFETCH(QRect, bounds);
        QFETCH(QStringList, steps);
        QFETCH(QRect, selection);
        QFETCH(bool, dragging);
        // Without a list of screens the geometry works in single device pixels: the slip threshold
        // is four of them and a key step is one.
        SelectionGeometry geometry(bounds);
        QVERIFY(play(geometry, steps));
        QCOMPARE(geometry.selection(), selection);
        QCOMPARE(geometry.isEmpty(), selection.isEmpty());
        QCOMPARE(geometry.isDragging(), dragging);
        // QRect::contains is false for a null rectangle, so an empty selection has to be left out.
        if (!selection.isEmpty())
            QVERIFY(bounds.contains(geometry.selection()));
    }

    // On a screen the compositor enlarged, a selection covers whole pixels
    // of that screen and the keys step by one of them; the picture it gives
    // has that screen's pixels, or, across into a finer screen, the finer
    // screen's.
    void screenPixels_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QSize>("output");

        // Squares on the enlarged screen are 2 x 2, so 201 goes back to 200 and 400 extends to
        // 401. That is 202 picture pixels, or 101 of the screen's own.
        QTest::newRow("scale-1 screen: whole pixels at both ends")
            << QStringList{"p 201 101", "d 400 300"} << QRect(QPoint(200, 100), QPoint(401, 301))
            << QSize(101, 101);
        QTest::newRow("scale-1 screen: moving inside one pixel selects nothing")
            << QStringList{"p 200 100", "d 201 101"} << QRect() << QSize();
        QTest::newRow("scale-1 screen: a slip of three of its pixels selects nothing")
            << QStringList{"p 200 100", "d 206 105"} << QRect() << QSize();
        // Eight picture pixels are four of the screen's own. The end square runs to 209, so the
        // selection is 10 wide and gives 5; vertically both ends share one square.
        QTest::newRow("scale-1 screen: four of its pixels make a drag")
            << QStringList{"p 200 100", "d 208 101"} << QRect(200, 100, 10, 2) << QSize(5, 1);
        // Six picture pixels are six of this screen's own, but only three logical ones at ratio 2;
        // the slip is measured by what the hand moved.
        QTest::newRow("scale-2 screen: a slip of three logical pixels selects nothing")
            << QStringList{"p 2600 100", "r 2606 104"} << QRect() << QSize();
        QTest::newRow("scale-1 screen: arrows move by one of its pixels")
            << QStringList{"p 200 100", "d 400 300", "m 1 0", "m 0 -1"}
            << QRect(QPoint(202, 98), QPoint(403, 299)) << QSize(101, 101);
        // The right edge goes from 401 to 403 and the bottom from 301 to 299, so the output is 204
        // / 2 = 102 by 200 / 2 = 100.
        QTest::newRow("scale-1 screen: shift+arrows resize by one of its pixels")
            << QStringList{"p 200 100", "d 400 300", "s 1 -1"}
            << QRect(QPoint(200, 100), QPoint(403, 299)) << QSize(102, 100);
        // The clamped end still closes a whole square: rows 1590 to 1599 are ten picture rows,
        // five of the screen's.
        QTest::newRow("scale-1 screen: clamped to its last pixel")
            << QStringList{"p 100 1590", "d 200 5000"}
            << QRect(QPoint(100, 1590), QPoint(201, 1599)) << QSize(51, 5);
        QTest::newRow("scale-2 screen: every pixel")
            << QStringList{"p 2601 101", "r 2700 200"}
            << QRect(QPoint(2601, 101), QPoint(2700, 200)) << QSize(100, 100);
        // Each end snaps to the screen it lies on: 2501, 101 goes back to 2500, 100, while 2600,
        // 200 stays as it is. The output is then counted in the finer pixels, 101 each way.
        QTest::newRow("across into the scale-2 screen: its pixels")
            << QStringList{"p 2501 101", "r 2600 200"}
            << QRect(QPoint(2500, 100), QPoint(2600, 200)) << QSize(101, 101);
        QTest::newRow("across leftwards: the scale-1 end takes a whole pixel")
            << QStringList{"p 2600 200", "r 2501 101"}
            << QRect(QPoint(2500, 100), QPoint(2600, 200)) << QSize(101, 101);
        // A step of one fine pixel would leave the left end in the middle of a square, so both
        // ends move by two.
        QTest::newRow("across: arrows step by the coarser pixel")
            << QStringList{"p 2500 100", "d 2600 200", "m 1 1"}
            << QRect(QPoint(2502, 102), QPoint(2602, 202)) << QSize(101, 101);
    }
    void screenPixels() {
        QFETCH(QStringList, steps);
        QFETCH(QRect, selection);
        QFETCH(QSize, output);
        const QRect bounds = capture::desktopBounds(mixed);
        SelectionGeometry geometry(bounds, mixed);
        QVERIFY(play(geometry, steps));
        QCOMPARE(geometry.selection(), selection);
        // Rows that select nothing carry an empty size only as a filler; it is not compared.
        if (!selection.isEmpty())
            QCOMPARE(capture::outputSize(selection, mixed), output);
    }

    void outputUnit_data() {
        QTest::addColumn<QList<ScreenMap>>("screens");
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<qreal>("unit");
        // The ratio of 2 plays no part here: it scales the window, while the unit tells how far
        // the picture was enlarged.
        QTest::newRow("X11: the root's pixels")
            << QList<ScreenMap>{screenAt(0, 0, 1920, 1080, 2.0)} << QRect(10, 10, 50, 50) << 1.0;
        QTest::newRow("enlarged screen") << mixed << QRect(10, 10, 50, 50) << 2.0;
        // Columns 2500 to 2599 cross the border at 2560, touching units 2.0 and 1.0. The smaller
        // wins, so the finer screen loses no detail.
        QTest::newRow("across: the finer screen's") << mixed << QRect(2500, 10, 100, 50) << 1.0;
        // One of the screen's pixels fills 2 / 1.5 picture pixels, so a width of 400 holds 300 of
        // them; the unit need not be whole.
        QTest::newRow("fractional: a scale-1.5 screen in a picture at 2")
            << QList<ScreenMap>{screenAt(0, 0, 2560, 1600, 2.0, 2.0 / 1.5)} << QRect(0, 0, 400, 300)
            << 2.0 / 1.5;
        // With no screen under the selection there is no unit to take, and the result falls back
        // to 1.0.
        QTest::newRow("off every screen") << mixed << QRect(5000, 5000, 10, 10) << 1.0;
    }
    void outputUnit() {
        QFETCH(QList<ScreenMap>, screens);
        QFETCH(QRect, selection);
        QFETCH(qreal, unit);
        QCOMPARE(capture::outputUnit(selection, screens), unit);
    }
};

VELDRA_TEST_MAIN_NOAPP(SelectionGeometryTest)
#include "tst_selectionGeometry.moc"
