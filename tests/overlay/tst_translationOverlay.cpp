// The overlay for real on an X server: placed over the region, drawn in the
// region's colour, its buttons clicked, keys pressed and the clipboard read
// through XTest and the server, its pixels read back from the screen.
#include "overlay/backgroundColour.h"
#include "overlay/translationOverlay.h"
#include "tests/chord/xInput.h"
#include "tests/support/testMain.h"
#include "tests/support/widgets.h"

#include <QClipboard>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

using overlay::TranslationOverlay;

namespace {

// The two grounds under test, one light and one dark, so the overlay has to pick dark ink for one
// and light ink for the other. open() uses the light one by default.
const QColor note(255, 243, 176);
const QColor night(32, 34, 40);

// What the region showed: a line of text on a plain ground, device pixels.
QImage regionPicture(const QSize& logical, const QColor& ground, const QColor& ink) {
    // The picture has no device pixel ratio of its own, so the painter works in device pixels and
    // the font must be scaled by hand. At ratio 2 a 420x90 region gives an 840x180 picture with 32
    // px text.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    QImage picture(logical * ratio, QImage::Format_RGB32);
    picture.fill(ground);
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(16 * ratio));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("The quick brown fox"));
    return picture;
}

// The screen's pixels of a global logical rectangle.
QImage screenshot(const QRect& area) {
    // Window 0 is the whole screen, so the shot holds what the X server shows there, the overlay
    // included, and not what the widget believes it drew. The format is the one regionPicture()
    // uses, because workingStates() compares the two images directly.
    QImage shot = QGuiApplication::primaryScreen()
                      ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                      .toImage()
                      .convertToFormat(QImage::Format_RGB32);
    // From here on the shot is a plain image in device pixels, like the result of regionPicture().
    shot.setDevicePixelRatio(1.0);
    return shot;
}

// The largest difference in one channel. Between the light ground (255, 243, 176) and the ink (40,
// 30, 0) the differences are 215, 213 and 176, so the distance is 215.
int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// Pixels of `picture` farther than `beyond` from `ground`.
int inkPixels(const QImage& picture, const QColor& ground, int beyond = 80) {
    // The comparison adds 0 or 1 for each pixel. The default threshold of 80 leaves out the faint
    // edge pixels of smoothed glyphs, so the count stands for solid ink.
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += distance(picture.pixelColor(x, y), ground) > beyond;
    return count;
}

// xdotool takes device pixels while Qt geometry is logical: at ratio 2 the point (510, 245)
// becomes (1020, 490).
QPoint devicePoint(const QPoint& logical) {
    return logical * QGuiApplication::primaryScreen()->devicePixelRatio();
}

bool click(const QPoint& logical, int button = 1) {
    const QPoint at = devicePoint(logical);
    // True means only that xdotool started and exited with 0. The press still has to travel
    // through the X server to the event loop, so callers wait for its effect with the QTRY macros.
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()),
                              QString::number(at.y()), QStringLiteral("click"),
                              QString::number(button)}) == 0;
}

bool clickButton(TranslationOverlay* overlay, const char* name) {
    // The centre is taken from the button's current place on the screen, so the overlay must be
    // shown and laid out before this is called.
    auto* button = testSupport::widget<QPushButton>(overlay, name);
    return click(button->mapToGlobal(button->rect().center()));
}

// Shown and holding the keyboard, or pinned and shown.
bool ready(TranslationOverlay* overlay) {
    // Exposure alone is not enough: a key sent before the overlay grabs the keyboard would go to
    // another window. As the grab is required here, call this for an overlay that is not pinned.
    return QTest::qWaitForWindowExposed(overlay) &&
           QTest::qWaitFor([&] { return QWidget::keyboardGrabber() == overlay; });
}

TranslationOverlay* open(const QRect& region, const QColor& ground = note,
                         const QColor& ink = QColor(40, 30, 0)) {
    // The overlay has no parent and the caller does not delete it: closing it leads to its
    // deletion, which closing() checks. Tests that outlive a close hold it in a QPointer.
    auto* overlay = new TranslationOverlay(region, regionPicture(region.size(), ground, ink));
    overlay->present();
    return overlay;
}

} // namespace

class TranslationOverlayTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row, so no row starts with the pointer
    // where the last click left it.
    void init() { QVERIFY(testSupport::parkPointer()); }
    void cleanup() {
        // Closes whatever a test left open, pinned overlays too, and also after a check that
        // failed halfway. topLevelWidgets() returns a list of its own, so closing windows does not
        // disturb the loop.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<TranslationOverlay*>(widget))
                widget->close();
        // A deletion put off with deleteLater() waits for the event loop. Sending those events now
        // keeps an old overlay from living on into the next row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void drawnOverTheRegion_data() {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<bool>("barBelow");
        QTest::newRow("yellow note")
            << QRect(300, 200, 420, 90) << note << QColor(40, 30, 0) << true;
        QTest::newRow("dark theme")
            << QRect(300, 200, 420, 90) << night << QColor(230, 230, 230) << true;
        // bottom() is the last row inside the screen. On a screen 1080 high it is 1079, so the
        // region covers rows 1020 to 1079 and leaves no room for a bar below it.
        const int foot = QGuiApplication::primaryScreen()->geometry().bottom();
        QTest::newRow("at the screen's foot: bar above")
            << QRect(200, foot - 59, 360, 60) << note << QColor(40, 30, 0) << false;
    }
    void drawnOverTheRegion() {
        QFETCH(QRect, region);
        QFETCH(QColor, ground);
        QFETCH(QColor, ink);
        QFETCH(bool, barBelow);
        TranslationOverlay* overlay = open(region, ground, ink);
        overlay->setOriginal({QStringLiteral("The quick brown fox")});
        overlay->setTranslation({QStringLiteral("敏捷的棕色狐狸")});
        QVERIFY(ready(overlay));
        QCOMPARE(overlay->boxGeometry(), region);
        // The overlay was given only the region and its picture, so it had to work this colour out
        // from the pixels. A difference of 2 per channel is allowed.
        QVERIFY(distance(overlay->background(), ground) <= 2);

        auto* bar = testSupport::widget<QWidget>(overlay, "overlayBar");
        // The bar's rectangle in global coordinates, the same system as the region, so the two can
        // be compared. Together the checks say which side the bar is on and that it covers nothing
        // of the region.
        const QRect barArea(bar->mapToGlobal(QPoint()), bar->size());
        QCOMPARE(barArea.top() > region.top(), barBelow);
        QVERIFY(!barArea.intersects(region));

        // The box shows the ground, the translation in a contrasting ink.
        QImage shot;
        // The comma expression takes a new screenshot on each try and leaves the last one in
        // `shot` for the count below. The margin of 2 keeps the edge of the box out of it.
        QTRY_VERIFY(
            (shot = screenshot(region.adjusted(2, 2, -2, -2)), inkPixels(shot, ground) > 50));
        // Counts pixels that match the ground almost exactly. Smoothed glyph edges fall between
        // this limit of 2 and the 80 of inkPixels() and are in neither count.
        int ground_ = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ground_ += distance(shot.pixelColor(x, y), ground) <= 2;
        QVERIFY(ground_ > shot.width() * shot.height() / 2);
        // 12 is the smallest size, as fitsOrGrows() shows. Seven characters in a box of at least
        // 360x60 leave room for a larger one.
        QVERIFY(overlay->fontPixelSize() > 12);
    }

    // Never blank: the picture until the text is read, then the text dimmed
    // until the translation replaces it.
    void workingStates() {
        const QRect region(400, 300, 400, 80);
        TranslationOverlay* overlay = open(region);
        QVERIFY(ready(overlay));
        QCOMPARE(overlay->state(), TranslationOverlay::State::recognising);
        const QRect inner = region.adjusted(4, 4, -30, -4); // clear of the busy mark
        const int ratio = int(QGuiApplication::primaryScreen()->devicePixelRatio());
        // The same picture is drawn again and cut to the part under `inner`: at ratio 1 that is
        // 366x72 pixels starting at (4, 4). The match must be exact, so the overlay has to show it
        // neither scaled nor tinted.
        const QImage picture =
            regionPicture(region.size(), note, QColor(40, 30, 0))
                .copy(QRect((inner.topLeft() - region.topLeft()) * ratio, inner.size() * ratio));
        QTRY_COMPARE(screenshot(inner), picture);

        const QStringList text = {QStringLiteral("Hello world")};
        overlay->setOriginal(text);
        // The lightness of the darkest pixel, from 0 to 255, as a measure of how strong the ink
        // is. It starts at 255, so any pixel can lower it.
        auto darkest = [&] {
            const QImage shot = screenshot(inner);
            int lightness = 255;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    lightness = std::min(lightness, shot.pixelColor(x, y).lightness());
            return lightness;
        };
        QTRY_VERIFY(screenshot(inner) != picture);
        // The threshold is 40 instead of 80 because dimmed ink lies closer to the ground.
        QVERIFY(inkPixels(screenshot(inner), note, 40) > 30);
        const int dimmed = darkest();
        // The same words serve as the translation, so a darker pixel afterwards comes from
        // stronger ink and not from other glyphs. If the dimmed text measured 130, the final one
        // must be below 90.
        overlay->setTranslation(text);
        QTRY_VERIFY(darkest() < dimmed - 40);
    }

    void fitsOrGrows_data() {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<bool>("grows");
        QTest::newRow("short: larger than the minimum, box unchanged")
            << QStringLiteral("你好") << false;
        // Ten characters repeated 12 times make 120. At 12 px at most 20 full-width characters fit
        // into 240 px, so at least six lines are needed, far more than the 40 px of the region.
        QTest::newRow("long: the minimum, box grows downward")
            << QStringLiteral("这是一段很长的译文，").repeated(12) << true;
    }
    void fitsOrGrows() {
        QFETCH(QString, translation);
        QFETCH(bool, grows);
        const QRect region(500, 300, 240, 40);
        TranslationOverlay* overlay = open(region);
        overlay->setOriginal({QStringLiteral("Hi")});
        overlay->setTranslation({translation});
        QVERIFY(ready(overlay));
        const QRect box = overlay->boxGeometry();
        // Growth may go only downward: the corner and the width stay those of the region, so the
        // translation still covers the original.
        QCOMPARE(box.topLeft(), region.topLeft());
        QCOMPARE(box.width(), region.width());
        QCOMPARE(box.height() > region.height(), grows);
        // The minimum size and a grown box go together: the font shrinks first, and the box grows
        // only when 12 px is still too large.
        QCOMPARE(overlay->fontPixelSize() == 12, grows);
        // The grown part is drawn too, in the same ground.
        if (grows)
            QTRY_VERIFY(
                inkPixels(screenshot(QRect(box.left() + 2, box.bottom() - 20, box.width() - 4, 18)),
                          note, 80) > 20);
    }

    void buttons() {
        const QRect region(300, 300, 420, 90);
        TranslationOverlay* overlay = open(region);
        overlay->setOriginal({QStringLiteral("First paragraph."), QStringLiteral("Second one.")});
        QVERIFY(ready(overlay));
        auto* copyTranslation = testSupport::widget<QPushButton>(overlay, "copyTranslation");
        QVERIFY(!copyTranslation->isEnabled());
        overlay->setTranslation({QStringLiteral("第一段。"), QStringLiteral("第二段。")});
        QVERIFY(copyTranslation->isEnabled());

        QClipboard* clipboard = QGuiApplication::clipboard();
        QVERIFY(clickButton(overlay, "copyTranslation"));
        // Paragraphs are joined with a single line feed and none at the end. The wait is needed
        // because the click reaches the button only after xdotool has returned.
        QTRY_COMPARE(clipboard->text(), QStringLiteral("第一段。\n第二段。"));
        QVERIFY(clickButton(overlay, "copyOriginal"));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("First paragraph.\nSecond one."));

        auto* toggle = testSupport::widget<QPushButton>(overlay, "toggleText");
        // The button names what a click would show, not what is shown now: 原文 (the original) while
        // the translation is visible, and 译文 afterwards.
        QCOMPARE(toggle->text(), QStringLiteral("原文"));
        QVERIFY(clickButton(overlay, "toggleText"));
        QTRY_VERIFY(overlay->showsOriginal());
        QCOMPARE(toggle->text(), QStringLiteral("译文"));
        QVERIFY(clickButton(overlay, "toggleText"));
        QTRY_VERIFY(!overlay->showsOriginal());
        // The bar lies outside the region, so this also shows that clicks on it are not taken for
        // clicks outside, which would close an unpinned overlay.
        QVERIFY(overlay->isVisible());
    }

    void closing_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("translated");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc") << "esc" << false << true << true;
        QTest::newRow("Esc during the work cancels it") << "esc" << false << false << true;
        QTest::newRow("right click in the box") << "right" << false << true << true;
        QTest::newRow("click outside") << "outside" << false << true << true;
        QTest::newRow("click outside during the work") << "outside" << false << false << true;
        QTest::newRow("click outside, pinned") << "outside" << true << true << false;
        QTest::newRow("right click, pinned") << "right" << true << true << true;
        QTest::newRow("Esc after a click in it, pinned") << "click-esc" << true << true << true;
    }
    void closing() {
        QFETCH(QString, action);
        QFETCH(bool, pinned);
        QFETCH(bool, translated);
        QFETCH(bool, closes);
        const QRect region(300, 300, 420, 90);
        // The QPointer turns null once the overlay is deleted, which is how the end is detected
        // below. The spies are separate objects and keep their counts after that.
        QPointer<TranslationOverlay> overlay = open(region);
        QSignalSpy cancelled(overlay.data(), &TranslationOverlay::cancelRequested);
        QSignalSpy closed(overlay.data(), &TranslationOverlay::closed);
        overlay->setOriginal({QStringLiteral("Hello")});
        if (translated)
            overlay->setTranslation({QStringLiteral("你好")});
        QVERIFY(ready(overlay));
        if (pinned) {
            // Pinning goes through the real button after ready(), since ready() needs the keyboard
            // grab that pinning gives up. The second wait makes sure the grab is gone before the
            // action starts.
            QVERIFY(clickButton(overlay, "pin"));
            QTRY_VERIFY(overlay->isPinned());
            QTRY_VERIFY(QWidget::keyboardGrabber() != overlay);
        }

        if (action == QLatin1String("esc")) {
            QVERIFY(testSupport::pressKeys({QStringLiteral("Escape")}));
        } else if (action == QLatin1String("right")) {
            QVERIFY(click(region.center(), 3));
        } else if (action == QLatin1String("outside")) {
            // For this region the click lands at (919, 589), clear of both the box and the bar.
            QVERIFY(click(region.bottomRight() + QPoint(200, 200)));
        } else {
            // A pinned overlay no longer grabs the keyboard, so it gets Escape only as the active
            // window. The click has to activate it first.
            QVERIFY(click(region.center()));
            QTRY_VERIFY(overlay->isActiveWindow());
            QVERIFY(testSupport::pressKeys({QStringLiteral("Escape")}));
        }

        if (closes) {
            QTRY_VERIFY(!overlay);
            QCOMPARE(closed.count(), 1);
            // Cancelling is announced only while work is still going on. Once the translation is
            // there, closing emits closed() alone.
            QCOMPARE(cancelled.count(), translated ? 0 : 1);
        } else {
            QTest::qWait(300); // no event to wait for: the click must change nothing
            QVERIFY(overlay && overlay->isVisible());
        }
    }

    // Pinned overlays stay while others come and go.
    void severalPinned() {
        QList<QPointer<TranslationOverlay>> pinned;
        for (const QRect& region : {QRect(100, 100, 300, 60), QRect(100, 400, 300, 60)}) {
            TranslationOverlay* overlay = open(region);
            overlay->setTranslation({QStringLiteral("固定的译文")});
            // Pinned straight away through the method, without waiting for the keyboard grab, so
            // opening the next overlay must not close it.
            overlay->pin();
            pinned << overlay;
        }
        QPointer<TranslationOverlay> first = open(QRect(700, 100, 300, 60));
        QVERIFY(ready(first));
        QPointer<TranslationOverlay> second = open(QRect(700, 400, 300, 60));
        QTRY_VERIFY(!first); // one overlay holds the pointer at a time
        QVERIFY(ready(second));
        // Closes the overlay that is not pinned and must leave the pinned ones alone, which the
        // loop below checks.
        TranslationOverlay::closeTransient();
        QTRY_VERIFY(!second);
        for (const auto& overlay : pinned)
            QVERIFY(overlay && overlay->isVisible());
    }

    void failureInTheOverlay() {
        const QRect region(300, 300, 420, 90);
        QPointer<TranslationOverlay> overlay = open(region);
        QSignalSpy cancelled(overlay.data(), &TranslationOverlay::cancelRequested);
        overlay->setOriginal({QStringLiteral("Hello")});
        overlay->setFailure(QStringLiteral("翻译失败：连接超时"));
        QVERIFY(ready(overlay));
        QCOMPARE(overlay->state(), TranslationOverlay::State::failed);
        // The cause in a warning red on the region's ground.
        auto redPixels = [&] {
            const QImage shot = screenshot(region.adjusted(2, 2, -2, -2));
            int red = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Red must lead both other channels by more than 80. The ground (255, 243,
                    // 176) leads green by only 12 and the usual ink (40, 30, 0) by 10, so neither
                    // is counted.
                    red += c.red() > c.green() + 80 && c.red() > c.blue() + 80;
                }
            return red;
        };
        QTRY_VERIFY(redPixels() > 30);
        QVERIFY(!testSupport::widget<QPushButton>(overlay, "copyTranslation")->isEnabled());
        QVERIFY(testSupport::pressKeys({QStringLiteral("Escape")}));
        QTRY_VERIFY(!overlay);
        // After a failure there is no work left to cancel, so Escape closes the overlay without
        // cancelRequested.
        QCOMPARE(cancelled.count(), 0);
    }
};

VELDRA_TEST_MAIN_WITH(TranslationOverlayTest, [] {})
#include "tst_translationOverlay.moc"
