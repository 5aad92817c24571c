// The picture a selection yields when the compositor enlarged a screen: its
// own pixels back from a repeated or a smoothed enlargement, and the cut on a
// desktop of screens with different scales.
#include "capture/regionPicture.h"
#include "tests/support/testMain.h"

#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

using capture::ScreenMap;

Q_DECLARE_METATYPE(ScreenMap)

namespace {

// Small but hard: neighbours far apart in every channel, as text edges are.
QImage screenPixels(const QSize& size, quint32 seed) {
    QRandomGenerator random(seed);
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, random.generate() | 0xff000000);
    return picture;
}

QImage repeated(const QImage& small, int cell) {
    return small.scaled(small.size() * cell, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Centre-aligned bilinear enlargement with edges clamped, as a compositor
// draws a lower-scale output into its picture; `truncate` drops fractions.
QImage bilinear(const QImage& small, int cell, bool truncate) {
    QImage big(small.size() * cell, QImage::Format_RGB32);
    const auto at = [&](int x, int y) {
        return small.pixel(qBound(0, x, small.width() - 1), qBound(0, y, small.height() - 1));
    };
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x) {
            const double sx = (x + 0.5) / cell - 0.5;
            const double sy = (y + 0.5) / cell - 0.5;
            const int x0 = int(std::floor(sx));
            const int y0 = int(std::floor(sy));
            const double fx = sx - x0;
            const double fy = sy - y0;
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                const auto part = [c](QRgb p) {
                    return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p);
                };
                const double v =
                    (1 - fy) * ((1 - fx) * part(at(x0, y0)) + fx * part(at(x0 + 1, y0))) +
                    fy * ((1 - fx) * part(at(x0, y0 + 1)) + fx * part(at(x0 + 1, y0 + 1)));
                channel[c] = truncate ? int(v) : int(std::lround(v));
            }
            big.setPixel(x, y, qRgb(channel[0], channel[1], channel[2]));
        }
    return big;
}

// The largest difference of any channel of any pixel; -1 for another size.
int difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

ScreenMap screenAt(int x, int y, int w, int h, qreal unit) {
    ScreenMap map;
    map.origin = QPoint(x, y);
    map.size = QSize(w, h);
    map.ratio = 2.0;
    map.unit = unit;
    return map;
}

} // namespace

class RegionPictureTest : public QObject {
    Q_OBJECT

private slots:
    void shrink_data() {
        QTest::addColumn<QString>("enlargement");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("repeated 2: exact") << "repeated" << 2 << 0;
        QTest::newRow("repeated 3: exact") << "repeated" << 3 << 0;
        // What wlroots' screenshot tool hands the portal: fractions dropped.
        QTest::newRow("bilinear 2, truncated") << "truncated" << 2 << 2;
        QTest::newRow("bilinear 2, rounded") << "rounded" << 2 << 2;
        // The middle of an odd square sits on the original pixel's centre.
        QTest::newRow("bilinear 3, rounded") << "rounded" << 3 << 1;
    }
    void shrink() {
        QFETCH(QString, enlargement);
        QFETCH(int, cell);
        QFETCH(int, tolerance);
        const QImage original = screenPixels(QSize(23, 17), 21);
        const QImage big =
            enlargement == QLatin1String("repeated")
                ? repeated(original, cell)
                : bilinear(original, cell, enlargement == QLatin1String("truncated"));
        const int worst = difference(capture::shrink(big, cell), original);
        QVERIFY2(worst >= 0 && worst <= tolerance, qPrintable(QString::number(worst)));
        // At 2 no pixel of a smoothed square is the original's: taking one
        // of each square instead is far off.
        if (cell == 2 && enlargement != QLatin1String("repeated"))
            QVERIFY(difference(big.scaled(original.size()), original) > 20);
    }

    // A desktop of a scale-1 screen (left, enlarged 2x) and a scale-2
    // screen, as the portal composes it.
    void regionPicture_data() {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QString>("expected"); // "left", "right" or "picture"
        QTest::newRow("on the scale-1 screen: its own pixels")
            << QRect(QPoint(20, 10), QPoint(61, 41)) << "left";
        QTest::newRow("touching the scale-1 screen's edges")
            << QRect(QPoint(0, 0), QPoint(79, 59)) << "left";
        QTest::newRow("on the scale-2 screen: the picture's pixels")
            << QRect(QPoint(85, 3), QPoint(110, 30)) << "picture";
        QTest::newRow("across: the scale-2 screen's pixels, the rest enlarged")
            << QRect(QPoint(70, 10), QPoint(90, 20)) << "picture";
    }
    void regionPicture() {
        QFETCH(QRect, region);
        QFETCH(QString, expected);
        const QImage left = screenPixels(QSize(40, 30), 7);
        const QImage right = screenPixels(QSize(40, 30), 8);
        QImage desktop(120, 60, QImage::Format_RGB32);
        desktop.fill(Qt::black);
        {
            QPainter painter(&desktop);
            painter.drawImage(0, 0, bilinear(left, 2, true));
            painter.drawImage(80, 0, right);
        }
        // On a desktop that starts left of and below the origin.
        const QPoint shift(-300, 40);
        const QList<ScreenMap> screens{screenAt(shift.x(), shift.y(), 80, 60, 2.0),
                                       screenAt(shift.x() + 80, shift.y(), 40, 30, 1.0)};
        const QImage got = capture::regionPicture(desktop, desktop.rect().translated(shift),
                                                  screens, region.translated(shift));
        QCOMPARE(got.devicePixelRatio(), 1.0);
        if (expected == QLatin1String("left")) {
            const QRect own(region.topLeft() / 2, region.size() / 2);
            const int worst = difference(got, left.copy(own));
            QVERIFY2(worst >= 0 && worst <= 2, qPrintable(QString::number(worst)));
        } else {
            QCOMPARE(got, desktop.copy(region));
        }
    }

    // A fractional enlargement has no squares to undo: the region comes back
    // resampled to the screen's pixel count.
    void fractionalUnit() {
        QImage desktop(300, 200, QImage::Format_RGB32);
        desktop.fill(Qt::gray);
        const QList<ScreenMap> screens{screenAt(0, 0, 300, 200, 2.0 / 1.5)};
        const QImage got =
            capture::regionPicture(desktop, desktop.rect(), screens, QRect(10, 10, 200, 120));
        QCOMPARE(got.size(), QSize(150, 90));
        QCOMPARE(got.pixel(75, 45), QColor(Qt::gray).rgb());
    }
};

VELDRA_TEST_MAIN_NOAPP(RegionPictureTest)
#include "tst_regionPicture.moc"
