// The picture as the offline readers take it: how a single line is tilted,
// and where in a large picture text may be at all.
#include "engines/readerPicture.h"
#include "tests/support/testMain.h"
#include "tests/support/textPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTransform>

#include <cmath>

using namespace testSupport;

namespace {

// The picture turned by `degrees` clockwise on white.
QImage tilted(const QImage& picture, double degrees) {
    // A positive angle turns clockwise because the y axis points down. The turned picture's bounds
    // can start left of or above zero: a picture 100 high turned by 5 degrees has its lower left
    // corner at x of about -8.7.
    const QTransform turn = QTransform().rotate(degrees);
    const QRect bounds = turn.mapRect(picture.rect());
    QImage out(bounds.size(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and the turned picture leaves the corners
    // uncovered, so they must be filled before drawing.
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the bounds back to the origin, or the part at negative coordinates would be cut off.
    // The turn is combined with this move, not set in its place, so points are turned first and
    // moved afterwards.
    painter.translate(-bounds.topLeft());
    painter.setTransform(turn, true);
    painter.drawImage(0, 0, picture);
    return out;
}

} // namespace

class ReaderPictureTest : public QObject {
    Q_OBJECT

private slots:
    void inkTilt_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<double>("angle");
        const QImage english = textPicture({englishSample[0]}, latinFont, 16);
        const QImage chinese = inkCrop(textPicture({chineseSample[1]}, chineseFont, 12), 1);
        QTest::newRow("level") << english << 0.0;
        QTest::newRow("2 degrees clockwise") << tilted(english, 2) << 2.0;
        QTest::newRow("3 degrees the other way") << tilted(english, -3) << -3.0;
        QTest::newRow("5 degrees") << tilted(english, 5) << 5.0;
        QTest::newRow("small Chinese, tight, 1.5 degrees") << tilted(chinese, 1.5) << 1.5;
    }
    void inkTilt() {
        QFETCH(QImage, picture);
        QFETCH(double, angle);
        const readerPicture::Tilt tilt = readerPicture::inkTilt(picture, picture.rect());
        // The sign counts as well as the size: the -3 row accepts -3.3 to -2.7. The smallest tilt,
        // 1.5, is well outside the tolerance, so an answer of 0 passes for the level row alone.
        QVERIFY2(std::abs(tilt.angle - angle) <= 0.3, qPrintable(QString::number(tilt.angle)));
        // Across the line turned level: about the height of its ink.
        QVERIFY2(tilt.across > 0 && tilt.across < picture.height(),
                 qPrintable(QString::number(tilt.across)));
    }

    // Where the detector looks in a large picture: never where text is.
    void sharpBounds_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QRect>("text"); // empty: none
        QImage shaded(1280, 800, QImage::Format_RGB32);
        {
            QPainter painter(&shaded);
            QLinearGradient shade(0, 0, 1280, 800);
            // Red climbs by 100 steps along a diagonal of about 1509 pixels, so neighbouring
            // pixels hardly differ: the picture changes colour all over and still has no sharp
            // edge.
            shade.setColorAt(0, QColor(20, 40, 90));
            shade.setColorAt(1, QColor(120, 60, 90));
            painter.fillRect(shaded.rect(), shade);
        }
        QTest::newRow("flat") << blank(1280, 800, QColor(40, 60, 90)) << QRect();
        QTest::newRow("shaded") << shaded << QRect();
        // Takes the picture by value, so the caller's copy stays without text. The rectangle
        // returned is the whole white patch, margin included, not just the ink.
        const auto withText = [](QImage picture, QPoint at, QColor ink) {
            // Used for its size alone; the text is drawn again below because the ink colour varies
            // between the rows.
            QImage text = textPicture({englishSample[1]}, latinFont, 14);
            QPainter painter(&picture);
            painter.setPen(ink);
            QFont font(latinFont);
            font.setPixelSize(14);
            painter.setFont(font);
            painter.fillRect(QRect(at, text.size()), Qt::white);
            painter.drawText(QRect(at, text.size()), Qt::AlignCenter, englishSample[1]);
            return std::make_pair(picture, QRect(at, text.size()));
        };
        const auto [window, windowText] = withText(shaded, QPoint(900, 600), Qt::black);
        QTest::newRow("a window on a shaded desktop") << window << windowText;
        const auto [faint, faintText] =
            withText(blank(1280, 800, Qt::white), QPoint(40, 30), QColor(187, 187, 187));
        // Here the white patch melts into the white page and the ink is all there is to find, so
        // the expected rectangle gives up 8 pixels of margin on each side.
        QTest::newRow("faint grey text on white") << faint << faintText.adjusted(8, 8, -8, -8);
    }
    void sharpBounds() {
        QFETCH(QImage, picture);
        QFETCH(QRect, text);
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        const QRect found = readerPicture::sharpBounds(grey, grey.rect(), 48);
        if (text.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(found.x())
                                                     .arg(found.y())
                                                     .arg(found.width())
                                                     .arg(found.height())));
            return;
        }
        // Three limits together: the text is covered whole, nothing reaches outside the picture,
        // and the area stays under half of it, 512000 of 1024000 pixels. Returning the full
        // picture would pass the first two.
        QVERIFY(found.contains(text));
        QVERIFY(grey.rect().contains(found));
        // Not the whole picture: the empty rest is left out.
        QVERIFY(found.width() * found.height() < grey.width() * grey.height() / 2);
    }
};

VELDRA_TEST_MAIN_WITH(ReaderPictureTest, [] {})
#include "tst_readerPicture.moc"
