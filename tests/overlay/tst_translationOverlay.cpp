// The overlay for real on an X server: placed over the region, drawn in the
// region's colour, its buttons clicked, keys pressed and the clipboard read
// through XTest and the server, its pixels read back from the screen. A popup
// that holds no input: another program keeps its keys and its clicks. Run
// also under a window manager (VELDRA_TEST_WINDOW_MANAGER=openbox), which
// then decides focus and stacking.
#include "overlay/backgroundColour.h"
#include "overlay/translationOverlay.h"
#include "tests/chord/xInput.h"
#include "tests/support/testMain.h"
#include "tests/support/widgets.h"
#include "tests/support/windowManager.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

using overlay::TranslationOverlay;

namespace {

// One light and one dark ground, so that the ink has to be chosen differently for each.
const QColor note(255, 243, 176);
const QColor night(32, 34, 40);

// What the region showed: a line of text on a plain ground, device pixels.
QImage regionPicture(const QSize& logical, const QColor& ground, const QColor& ink) {
    // The picture is made in device pixels and its own ratio stays 1, so the font size has to be
    // scaled by hand. At ratio 2 a region of 420 by 90 gives 840 by 180 pixels with 32 px text.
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
    // Grabbing window 0 reads the whole screen, with whatever lies on top. The tests thus see what
    // a user would see, not what a widget would paint into a buffer.
    QImage shot = QGuiApplication::primaryScreen()
                      ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                      .toImage()
                      .convertToFormat(QImage::Format_RGB32);
    // Positions in the shot are then plain device pixels, as in the picture from regionPicture(),
    // and the two can be compared pixel by pixel.
    shot.setDevicePixelRatio(1.0);
    return shot;
}

int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// Pixels of `picture` farther than `beyond` from `ground`.
int inkPixels(const QImage& picture, const QColor& ground, int beyond = 80) {
    // A comparison adds 0 or 1. The default of 80 ignores small shifts of the ground and the
    // faintest edges of smoothed glyphs; a caller looking for pale text has to pass less.
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += distance(picture.pixelColor(x, y), ground) > beyond;
    return count;
}

QPoint devicePoint(const QPoint& logical) {
    // Qt gives logical positions while xdotool moves the pointer in the X server's pixels. At
    // ratio 2 the point (300, 200) becomes (600, 400).
    return logical * QGuiApplication::primaryScreen()->devicePixelRatio();
}

bool click(const QPoint& logical, int button = 1) {
    const QPoint at = devicePoint(logical);
    // True means that xdotool ran and ended well, not that the overlay has reacted. This call
    // blocks the event loop, so callers wait for the effect with QTRY checks.
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()),
                              QString::number(at.y()), QStringLiteral("click"),
                              QString::number(button)}) == 0;
}

bool clickButton(TranslationOverlay* overlay, const char* name) {
    auto* button = testSupport::widget<QPushButton>(overlay, name);
    // The position is worked out at the moment of the click, so it stays right after the overlay
    // has been moved.
    return click(button->mapToGlobal(button->rect().center()));
}

bool ready(TranslationOverlay* overlay) {
    return QTest::qWaitForWindowExposed(overlay);
}

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// A press at `from`, moves to `to` and a release, as a hand drags.
bool drag(const QPoint& from, const QPoint& to) {
    const QPoint a = devicePoint(from);
    const QPoint b = devicePoint(to);
    // The stop halfway gives the target two moves with the button held, as a real drag does,
    // instead of one jump from press to release.
    const QPoint middle = (a + b) / 2;
    auto at = [](const QPoint& p) {
        return QStringList{QString::number(p.x()), QString::number(p.y())};
    };
    // Each step is a separate xdotool run, and the order carries the meaning: the pointer must be
    // at the start before the button goes down and at the end before it comes up.
    return xdotool(QStringList{QStringLiteral("mousemove")} + at(a)) &&
           xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}) &&
           xdotool(QStringList{QStringLiteral("mousemove")} + at(middle)) &&
           xdotool(QStringList{QStringLiteral("mousemove")} + at(b)) &&
           xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

QPoint centreOf(QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

// The program the user works in, beside the overlay: a field that has the
// keyboard and a button.
struct OtherProgram {
    // Declared first because the two members below are built with its address as their parent. The
    // window also deletes them.
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("press"), &window);

    OtherProgram() {
        // Clear of the overlays, on a screen of 960×540 logical pixels too.
        window.setGeometry(750, 40, 200, 160);
        field->setGeometry(10, 10, 180, 30);
        button->setGeometry(10, 90, 150, 40);
    }
    // Focus is granted by the server or the window manager some time after it is asked for.
    // Returning before the field really has it would send the first keys of a test elsewhere.
    bool showWithKeyboard() {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        window.activateWindow();
        field->setFocus();
        // Both are needed: a field can be its window's focus widget while the window itself is not
        // the active one.
        return QTest::qWaitFor([&] { return field->hasFocus() && window.isActiveWindow(); });
    }
};

// The overlay comes back already on screen and with no text yet, in its recognising state. It has
// no parent and deletes itself once closed, so a test that expects it to close holds it in a
// QPointer.
TranslationOverlay* open(const QRect& region, const QColor& ground = note,
                         const QColor& ink = QColor(40, 30, 0)) {
    auto* overlay = new TranslationOverlay(region, regionPicture(region.size(), ground, ink));
    overlay->present();
    return overlay;
}

} // namespace

// Each test opens overlays of its own. What they share is the X server with its pointer, focus and
// clipboard, along with the window manager when there is one, and init() and cleanup() keep one
// test from leaking into the next through them.
class TranslationOverlayTest : public QObject {
    Q_OBJECT

    testSupport::WindowManager m_windowManager;

private slots:
    void initTestCase() {
        // Started once, before the first test, and held as a member so that it lasts for the whole
        // run. Without the variable the tests run on the bare server.
        if (qgetenv("VELDRA_TEST_WINDOW_MANAGER") == "openbox")
            QVERIFY2(m_windowManager.start(), "openbox did not start");
    }
    // The pointer belongs to the server and stays where the last test clicked, which might be
    // right where the next overlay opens.
    void init() { QVERIFY(testSupport::parkPointer()); }
    // A failed check returns from its test early and can leave overlays open. They are closed
    // here, and their pending deletion is carried out at once, so that no old overlay covers the
    // next test's region or takes its clicks.
    void cleanup() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<TranslationOverlay*>(widget))
                widget->close();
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
        // bottom() is the last row of the screen, not its height. A region 60 high that starts at
        // foot - 59 ends exactly on that row, which leaves no room for the bar underneath.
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
        // The background is worked out from the picture, text included, so a small deviation from
        // the painted ground is allowed.
        QVERIFY(distance(overlay->background(), ground) <= 2);

        auto* bar = testSupport::widget<QWidget>(overlay, "overlayBar");
        const QRect barArea(bar->mapToGlobal(QPoint()), bar->size());
        QCOMPARE(barArea.top() > region.top(), barBelow);
        // Whichever side the bar is on, it must not hide part of the translation.
        QVERIFY(!barArea.intersects(region));

        // The box shows the ground, the translation in a contrasting ink.
        QImage shot;
        // The comma takes a new screenshot on each try and leaves the one that passed in `shot`,
        // which the count below then uses. The 2 px inset leaves out the box's edge.
        QTRY_VERIFY(
            (shot = screenshot(region.adjusted(2, 2, -2, -2)), inkPixels(shot, ground) > 50));
        int ground_ = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ground_ += distance(shot.pixelColor(x, y), ground) <= 2;
        // Guards against a box that is nearly all ink: more than half of it must still be the
        // plain ground.
        QVERIFY(ground_ > shot.width() * shot.height() / 2);
        // 12 px is the smallest size the overlay uses, so a short text in a roomy box has to come
        // out larger.
        QVERIFY(overlay->fontPixelSize() > 12);
    }

    // Blocks each over their own place, in their own ground and a fitting
    // ink; one box again where the places overlap or a text would not fit.
    void blocksInTheirPlaces() {
        // The picture is light up to 300 logical pixels and dark from there on. The left place
        // ends at 270 and the right one starts at 320, so each lies wholly on its own ground.
        const QRect region(300, 200, 600, 160);
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        QImage picture(region.size() * ratio, QImage::Format_RGB32);
        picture.fill(note);
        // The painter is a temporary and ends with this statement, so the drawing is finished
        // before the picture is handed on. The rectangle runs past the right edge and is clipped.
        QPainter(&picture).fillRect(QRect(QPoint(300, 0) * ratio, picture.size()), night);
        const QRect left(10, 10, 260, 60), right(320, 10, 260, 60); // logical, in the region
        const auto placed = [&](const QRect& first, const QRect& second) {
            textPlaces::Placed p;
            p.paragraphs = QStringList{QStringLiteral("The left column."),
                                       QStringLiteral("The right column.")};
            for (const QRect& place : {first, second}) {
                // Places are given in the picture's device pixels, while the checks further down
                // use logical ones, hence the scaling here.
                const QRect inPicture(place.topLeft() * ratio, place.size() * ratio);
                // The size is read before the new place is appended, so the first place carries 0
                // and the second 1, matching the order of the paragraphs.
                p.places << textPlaces::Place{inPicture, {inPicture}, 2, {{int(p.places.size())}}};
            }
            return p;
        };
        auto* overlay = new TranslationOverlay(region, picture);
        overlay->present();
        overlay->setOriginal(placed(left, right));
        overlay->setTranslation({QStringLiteral("左栏"), QStringLiteral("右栏")});
        QVERIFY(ready(overlay));
        QVERIFY(overlay->drawsInPlaces());
        // Given in global logical pixels and in the order of the places, so they are compared with
        // the places moved by the region's corner.
        const QVector<QRect> drawn = overlay->textGeometry();
        QCOMPARE(drawn.size(), 2);
        // contains(), not equality: the text may take less than its place but must not leave it.
        QVERIFY(left.translated(region.topLeft()).contains(drawn[0]));
        QVERIFY(right.translated(region.topLeft()).contains(drawn[1]));
        // Dark ink on the note, light ink on the dark ground.
        QTRY_VERIFY(inkPixels(screenshot(left.translated(region.topLeft())), note) > 20);
        QTRY_VERIFY(inkPixels(screenshot(right.translated(region.topLeft())), night) > 20);
        const QImage shot = screenshot(right.translated(region.topLeft()));
        // inkPixels() shows that something stands out from the dark ground. This count makes sure
        // that it is bright enough to read there.
        int light = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                light += shot.pixelColor(x, y).lightness() > 160;
        QVERIFY(light > 20);
        // 原文 in the same places.
        overlay->showOriginalText(true);
        // Switching between the texts must not fall back to one box, since the original has the
        // same two places.
        QVERIFY(overlay->drawsInPlaces());
        QCOMPARE(overlay->textGeometry().size(), 2);
        // Closed before the next one opens over the same region, so that the cases do not lie on
        // top of each other.
        overlay->close();

        overlay = new TranslationOverlay(region, picture);
        overlay->present();
        // The second place now starts at 200 while the first runs to 270, and they share rows 40
        // to 70. The layout in places is refused and the text goes into one box.
        overlay->setOriginal(placed(left, QRect(200, 40, 260, 60)));
        overlay->setTranslation({QStringLiteral("左栏"), QStringLiteral("右栏")});
        QVERIFY2(!overlay->drawsInPlaces(), "overlapping places");
        QCOMPARE(overlay->textGeometry().size(), 1);
        overlay->close();

        overlay = new TranslationOverlay(region, picture);
        overlay->present();
        overlay->setOriginal(placed(left, right));
        // At the minimum of 12 px about 21 of these full-width characters go on a line of 260 px.
        // 400 of them need some 20 lines, at least 240 px, which is more than the whole region's
        // 160.
        overlay->setTranslation({QString(400, QChar(0x5b57)), QStringLiteral("右栏")});
        QVERIFY2(!overlay->drawsInPlaces(), "a text too long for its place");
        // The single box may grow, but its top-left corner stays on the region's.
        QCOMPARE(overlay->boxGeometry().topLeft(), region.topLeft());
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
        // The same picture is drawn a second time and cut to the inner area, scaled to device
        // pixels. The drawing has no random part, so it can be compared exactly with what the
        // overlay was given.
        const QImage picture =
            regionPicture(region.size(), note, QColor(40, 30, 0))
                .copy(QRect((inner.topLeft() - region.topLeft()) * ratio, inner.size() * ratio));
        // Equality to the last pixel: while the text is being read, the overlay shows the region
        // unchanged, neither rescaled nor tinted.
        QTRY_COMPARE(screenshot(inner), picture);

        const QStringList text = {QStringLiteral("Hello world")};
        overlay->setOriginal(text);
        // The lightness of the darkest pixel stands for the strength of the ink, whatever the
        // shapes of the glyphs are.
        auto darkest = [&] {
            const QImage shot = screenshot(inner);
            int lightness = 255;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    lightness = std::min(lightness, shot.pixelColor(x, y).lightness());
            return lightness;
        };
        // Waits for the picture to give way to the recognised text. Without this the counts below
        // could still measure the old picture, which has dark text of its own.
        QTRY_VERIFY(screenshot(inner) != picture);
        // Dimmed ink is closer to the ground than full ink, so the threshold is 40 here instead of
        // the usual 80.
        QVERIFY(inkPixels(screenshot(inner), note, 40) > 30);
        const int dimmed = darkest();
        // The translation is the same text on purpose. Size and shapes stay as they were, and the
        // difference in lightness comes from the dimming alone.
        overlay->setTranslation(text);
        QTRY_VERIFY(darkest() < dimmed - 40);
    }

    // The box is 240 by 40. The long text has 120 full-width characters, 20 to a line at 12 px, so
    // it needs 6 lines and at least 72 px.
    void fitsOrGrows_data() {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<bool>("grows");
        QTest::newRow("short: larger than the minimum, box unchanged")
            << QStringLiteral("你好") << false;
        QTest::newRow("long: the minimum, box grows downward")
            << QStringLiteral("这是一段很长的译文，").repeated(12) << true;
        // Broken anywhere, not at word boundaries: drawn all the same.
        QTest::newRow("one word of 3000 letters") << QString(3000, QLatin1Char('w')) << true;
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
        // Growth goes downward only: the corner and the width stay on the region, so the box keeps
        // covering the original text.
        QCOMPARE(box.topLeft(), region.topLeft());
        QCOMPARE(box.width(), region.width());
        QCOMPARE(box.height() > region.height(), grows);
        // Ties the two together: the box grows exactly when the size is at its minimum, so it must
        // not grow while a smaller font could still do.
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
        // There is nothing to copy until a translation is set, and the button says so although the
        // original is already there.
        QVERIFY(!copyTranslation->isEnabled());
        overlay->setTranslation({QStringLiteral("第一段。"), QStringLiteral("第二段。")});
        QVERIFY(copyTranslation->isEnabled());

        QClipboard* clipboard = QGuiApplication::clipboard();
        QVERIFY(clickButton(overlay, "copyTranslation"));
        // The paragraphs are joined by a single line break with none at the end. The wait is
        // needed because the click arrives through the server.
        QTRY_COMPARE(clipboard->text(), QStringLiteral("第一段。\n第二段。"));
        QVERIFY(clickButton(overlay, "copyOriginal"));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("First paragraph.\nSecond one."));

        auto* toggle = testSupport::widget<QPushButton>(overlay, "toggleText");
        // The label names the text that a click would bring up, not the one on show, so it reads
        // 原文 while the translation is visible.
        QCOMPARE(toggle->text(), QStringLiteral("原文"));
        QVERIFY(clickButton(overlay, "toggleText"));
        QTRY_VERIFY(overlay->showsOriginal());
        QCOMPARE(toggle->text(), QStringLiteral("译文"));
        QVERIFY(clickButton(overlay, "toggleText"));
        QTRY_VERIFY(!overlay->showsOriginal());
        // Clicks on the bar count as inside the overlay, so four of them have not closed it.
        QVERIFY(overlay->isVisible());
    }

    // `translated` decides whether work was still going on at the close, and with that whether a
    // cancel is expected. `pinning` has a fourth value, "api", which pins by a call instead of a
    // click.
    void closing_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("pinning"); // "pin", "pin-unpin" or nothing
        QTest::addColumn<bool>("translated");
        QTest::addColumn<bool>("closes");
        // The overlay has not been clicked here and another window may hold the keyboard, yet Esc
        // must close it.
        QTest::newRow("Esc") << "esc"
                             << "" << true << true;
        QTest::newRow("Esc during the work cancels it") << "esc"
                                                        << "" << false << true;
        QTest::newRow("×") << "close"
                           << "" << true << true;
        QTest::newRow("× during the work cancels it") << "close"
                                                      << "" << false << true;
        QTest::newRow("right click in the box") << "right"
                                                << "" << true << true;
        QTest::newRow("click outside") << "outside"
                                       << "" << true << true;
        QTest::newRow("click outside during the work") << "outside"
                                                       << "" << false << true;
        QTest::newRow("click in the box") << "inside"
                                          << "" << true << false;
        QTest::newRow("click outside, pinned") << "outside"
                                               << "pin" << true << false;
        // Pinned through pin(), as a click on the button would already be a click in the overlay.
        // An overlay that merely stays on screen must leave Esc to the program in use; compare the
        // last row, where it was clicked first.
        QTest::newRow("Esc, pinned, never clicked") << "esc"
                                                    << "api" << true << false;
        QTest::newRow("click outside, pinned and unpinned") << "outside"
                                                            << "pin-unpin" << true << true;
        QTest::newRow("×, pinned") << "close"
                                   << "pin" << true << true;
        QTest::newRow("right click, pinned") << "right"
                                             << "pin" << true << true;
        // The click makes the overlay the active window, so Esc is meant for it and closes it even
        // though it is pinned.
        QTest::newRow("Esc after a click in it, pinned") << "click-esc"
                                                         << "pin" << true << true;
    }
    void closing() {
        QFETCH(QString, action);
        QFETCH(QString, pinning);
        QFETCH(bool, translated);
        QFETCH(bool, closes);
        const QRect region(300, 300, 420, 90);
        // The overlay is deleted after it closes. The QPointer then turns null, which is what the
        // check at the end waits for; a plain pointer would dangle.
        QPointer<TranslationOverlay> overlay = open(region);
        // The spies are set up before any text or input, so no signal is missed, and their counts
        // can still be read after the overlay is gone.
        QSignalSpy cancelled(overlay.data(), &TranslationOverlay::cancelRequested);
        QSignalSpy closed(overlay.data(), &TranslationOverlay::closed);
        overlay->setOriginal({QStringLiteral("Hello")});
        if (translated)
            overlay->setTranslation({QStringLiteral("你好")});
        QVERIFY(ready(overlay));
        auto* pin = testSupport::widget<QPushButton>(overlay, "pin");
        if (pinning == QLatin1String("api"))
            overlay->pin();
        // "api" does not begin with "pin", so that row skips the button. "pin-unpin" does, so it
        // is pinned here and released by the second click below.
        if (pinning.startsWith(QLatin1String("pin"))) {
            QVERIFY(clickButton(overlay, "pin"));
            QTRY_VERIFY(overlay->isPinned());
            QVERIFY(pin->isChecked());
        }
        if (pinning == QLatin1String("pin-unpin")) {
            QVERIFY(clickButton(overlay, "pin"));
            QTRY_VERIFY(!overlay->isPinned());
            QVERIFY(!pin->isChecked());
        }

        if (action == QLatin1String("esc")) {
            QVERIFY(testSupport::pressKeys({QStringLiteral("Escape")}));
        } else if (action == QLatin1String("close")) {
            QVERIFY(clickButton(overlay, "close"));
        } else if (action == QLatin1String("right")) {
            // Button 3 is the right one.
            QVERIFY(click(region.center(), 3));
        } else if (action == QLatin1String("outside")) {
            // For this region the point is (919, 589), 200 px past the corner both ways and so
            // clear of the bar under the box.
            QVERIFY(click(region.bottomRight() + QPoint(200, 200)));
        } else if (action == QLatin1String("inside")) {
            QVERIFY(click(region.center()));
        } else {
            QVERIFY(click(region.center()));
            // A key goes to whichever window is active when it is pressed, so Escape has to wait
            // until the click has taken effect.
            QTRY_VERIFY(overlay->isActiveWindow());
            QVERIFY(testSupport::pressKeys({QStringLiteral("Escape")}));
        }

        if (closes) {
            QTRY_VERIFY(!overlay);
            QCOMPARE(closed.count(), 1);
            // Closing during the work asks once for it to be cancelled. After the translation has
            // come in there is nothing left to cancel and the signal must stay silent.
            QCOMPARE(cancelled.count(), translated ? 0 : 1);
        } else {
            QTest::qWait(300); // no event to wait for: the input must change nothing
            QVERIFY(overlay && overlay->isVisible());
        }
    }

    // The program beneath keeps its keys while the overlay is open, and a
    // click on it is its own: it closes an overlay that is not pinned, and
    // still presses what it was aimed at.
    void otherProgramKeepsItsInput_data() {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("not pinned") << false;
        QTest::newRow("pinned") << true;
    }
    void otherProgramKeepsItsInput() {
        QFETCH(bool, pinned);
        OtherProgram other;
        // The field has the keyboard before the overlay opens, so a pass means that opening the
        // overlay did not take it away.
        QVERIFY(other.showWithKeyboard());
        // Counts clicks that the button itself recognised, which needs both press and release to
        // reach it.
        QSignalSpy pressed(other.button, &QPushButton::clicked);
        QPointer<TranslationOverlay> overlay = open(QRect(300, 300, 420, 90));
        overlay->setTranslation({QStringLiteral("你好")});
        if (pinned)
            overlay->pin();
        QVERIFY(ready(overlay));

        QVERIFY(testSupport::pressKeys({QStringLiteral("a"), QStringLiteral("b")}));
        // Both letters arrive, in order, while the overlay is on screen. One that took the focus
        // or grabbed the keyboard would leave the field empty.
        QTRY_COMPARE(other.field->text(), QStringLiteral("ab"));
        QVERIFY(overlay && overlay->isVisible());

        QVERIFY(click(centreOf(other.button)));
        // Exactly one: the click that dismisses the overlay must neither be swallowed by it nor be
        // delivered twice.
        QTRY_COMPARE(pressed.count(), 1);
        if (pinned) {
            QTest::qWait(300); // no event to wait for: the click must change nothing
            QVERIFY(overlay && overlay->isVisible());
        } else {
            QTRY_VERIFY(!overlay);
        }
    }

    // A drag on the grip or the box's edge moves box and bar together, and
    // the place holds when the translation comes in.
    void moves() {
        const QRect region(300, 300, 420, 90);
        QPointer<TranslationOverlay> overlay = open(region);
        overlay->setOriginal({QStringLiteral("Hello")});
        QVERIFY(ready(overlay));
        auto* bar = testSupport::widget<QWidget>(overlay, "overlayBar");
        auto* grip = testSupport::widget<QWidget>(overlay, "grip");
        // Taken before the drag, so that the bar can be shown to have moved by the same amount as
        // the box.
        const QPoint barBefore = bar->mapToGlobal(QPoint());
        const QPoint by(100, 60); // the bar stays on a screen of 960×540 logical pixels
        // Both points are worked out before the drag begins, so the moving grip does not shift the
        // target.
        QVERIFY(drag(centreOf(grip), centreOf(grip) + by));
        QTRY_COMPARE(overlay->boxGeometry(), region.translated(by));
        QTRY_COMPARE(bar->mapToGlobal(QPoint()), barBefore + by);

        // The box's left edge, then the translation.
        const QPoint edge = overlay->boxGeometry().topLeft() + QPoint(1, 45);
        // One pixel in from the left edge, at half of the 90 px height. This drag undoes the first
        // one and brings the box back to the region exactly.
        QVERIFY(drag(edge, edge - by));
        QTRY_COMPARE(overlay->boxGeometry(), region);
        overlay->setTranslation({QStringLiteral("你好")});
        // Checked at once, without a wait: setting the translation lays the text out anew and must
        // not shift the box even for a moment.
        QCOMPARE(overlay->boxGeometry(), region);
        QVERIFY(overlay->isVisible());

        // Never off the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Aims for the screen's last pixel, farther than box and bar can follow, so the move has
        // to be limited by both of them and not by the pointer.
        QVERIFY(drag(centreOf(grip), QPoint(screen.right(), screen.bottom())));
        // Waits until the box has moved at all. The two checks after it would also pass for a box
        // that never left its place.
        QTRY_VERIFY(overlay->boxGeometry().left() > region.left());
        QVERIFY(screen.contains(overlay->boxGeometry()));
        QVERIFY(screen.contains(QRect(bar->mapToGlobal(QPoint()), bar->size())));
    }

    // The text is selected by dragging over it or by a double click, and
    // Ctrl+C copies the selection.
    void selects() {
        const QRect region(300, 300, 600, 90);
        QPointer<TranslationOverlay> overlay = open(region);
        overlay->setOriginal({QStringLiteral("Hello")});
        overlay->setTranslation({QStringLiteral("The quick brown fox")});
        QVERIFY(ready(overlay));
        const QRect box = overlay->boxGeometry();
        const int line = box.center().y();
        // Starts 12 px inside the box because a drag on its very edge moves the overlay instead,
        // as moves() shows. The end is close to the right edge, behind the last letter.
        QVERIFY(drag(QPoint(box.left() + 12, line), QPoint(box.right() - 4, line)));
        QTRY_COMPARE(overlay->selectedText(), QStringLiteral("The quick brown fox"));
        // No extra click is needed before the keys: the drag over the text has already given the
        // overlay the keyboard.
        QVERIFY(testSupport::pressKeys({QStringLiteral("ctrl+c")}));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("The quick brown fox"));

        // A word in the middle: "quick" or "brown", whichever the font puts there.
        const QPoint middle = devicePoint(QPoint(box.center().x(), line));
        // Both clicks come from one xdotool run, so they follow each other fast enough to count as
        // a double click. Two calls of click() would start a process in between.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(middle.x()),
                         QString::number(middle.y()), QStringLiteral("click"),
                         QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")}));
        QTRY_VERIFY(overlay->selectedText() == QLatin1String("quick") ||
                    overlay->selectedText() == QLatin1String("brown"));
        // Another text shown: the selection went with the old one.
        overlay->showOriginalText(true);
        // Compared without waiting, so the selection has to be dropped within the call itself.
        QCOMPARE(overlay->selectedText(), QString());
    }

    // The buttons keep their places while their labels change.
    void barKeepsItsPlaces() {
        QPointer<TranslationOverlay> overlay = open(QRect(300, 300, 420, 90));
        overlay->setOriginal({QStringLiteral("Hello")});
        overlay->setTranslation({QStringLiteral("你好")});
        QVERIFY(ready(overlay));
        auto* bar = testSupport::widget<QWidget>(overlay, "overlayBar");
        // The bar is taken in global pixels and the buttons relative to their parent, so a shift
        // of the whole bar shows as well as a shift inside it.
        auto places = [&] {
            QList<QRect> out{QRect(bar->mapToGlobal(QPoint()), bar->size())};
            for (const char* name :
                 {"copyTranslation", "copyOriginal", "toggleText", "pin", "close"})
                out << testSupport::widget<QPushButton>(overlay, name)->geometry();
            return out;
        };
        const QList<QRect> before = places();
        auto* copy = testSupport::widget<QPushButton>(overlay, "copyTranslation");
        QVERIFY(clickButton(overlay, "copyTranslation"));
        // The label is now a character shorter than 复制译文. The button must not shrink with it, or
        // those to its right would slide under the pointer.
        QTRY_COMPARE(copy->text(), QStringLiteral("已复制"));
        QCOMPARE(places(), before);
        QVERIFY(clickButton(overlay, "toggleText"));
        QTRY_VERIFY(overlay->showsOriginal());
        QCOMPARE(places(), before);
        QVERIFY(clickButton(overlay, "pin"));
        QTRY_VERIFY(overlay->isPinned());
        QCOMPARE(places(), before);
        // The label goes back by itself after a while. The longer limit leaves time for that, and
        // the places are compared once more afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(copy->text(), QStringLiteral("复制译文"), 10000);
        QCOMPARE(places(), before);
    }

    // Pinned overlays stay while others come and go.
    void severalPinned() {
        // Held as QPointers, so that an overlay closed by mistake shows up as null at the end. The
        // second one is opened after the first is pinned and must not push it out.
        QList<QPointer<TranslationOverlay>> pinned;
        for (const QRect& region : {QRect(100, 100, 300, 60), QRect(100, 400, 300, 60)}) {
            TranslationOverlay* overlay = open(region);
            overlay->setTranslation({QStringLiteral("固定的译文")});
            overlay->pin();
            pinned << overlay;
        }
        // Not pinned, so it is the one overlay that the next to open will replace.
        QPointer<TranslationOverlay> first = open(QRect(700, 100, 300, 60));
        QVERIFY(ready(first));
        QPointer<TranslationOverlay> second = open(QRect(700, 400, 300, 60));
        QTRY_VERIFY(!first); // one overlay at a time closes on the next click
        QVERIFY(ready(second));
        // Closes the unpinned overlay from the program's side, without input. The pinned ones must
        // survive this as well as the openings before it.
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
            // Looks inside the box, 2 px from its edge, so that nothing red in the bar could
            // count.
            const QImage shot = screenshot(region.adjusted(2, 2, -2, -2));
            int red = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Red has to lead both other channels by more than 80. The yellow ground does
                    // not count, as its red is just 12 above its green, and neither does the dark
                    // ink of ordinary text.
                    red += c.red() > c.green() + 80 && c.red() > c.blue() + 80;
                }
            return red;
        };
        QTRY_VERIFY(redPixels() > 30);
        // A failure leaves no translation behind, so its copy button stays disabled.
        QVERIFY(!testSupport::widget<QPushButton>(overlay, "copyTranslation")->isEnabled());
        QVERIFY(testSupport::pressKeys({QStringLiteral("Escape")}));
        QTRY_VERIFY(!overlay);
        // No translation ever came, but the work had already ended with the failure. Closing
        // therefore cancels nothing, unlike the untranslated cases in closing().
        QCOMPARE(cancelled.count(), 0);
    }
};

VELDRA_TEST_MAIN_WITH(TranslationOverlayTest, [] {})
#include "tst_translationOverlay.moc"
