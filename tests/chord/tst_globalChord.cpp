// The global chord: registered with the X server once per lock state, pressed
// anywhere it starts a recognition; a chord held by another program or text
// that is no chord keeps the previous one working.
#include "app/moduleSetUp.h"
#include "chord/getChordThread.h"
#include "chord/setupUI.h"
#include "flows/chordFlow.h"
#include "platform/globalChord.h"
#include "settings/ini.h"
#include "tests/chord/xInput.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/testMain.h"
#include "ui/mainPanel.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QX11Info>

// Xlib last: its macros (None, Bool, KeyPress) clash with Qt's names.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

// Needed for the Outcome column that outcomes() reads with QFETCH.
Q_DECLARE_METATYPE(GlobalChord::Outcome)

namespace {

// A second program on the same display, with its own connection.
class OtherProgram {
public:
    // The separate connection is essential: the X server refuses a key grab only when another
    // client holds it, so asking over Qt's own connection would succeed and prove nothing.
    OtherProgram()
        : m_display(XOpenDisplay(nullptr)) {}
    // The server drops a client's grabs when its connection closes, so nothing stays held for the
    // next test.
    ~OtherProgram() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    // Not copyable, since two objects would close the same connection.
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Grabs the combination as most programs do: the exact modifiers only.
    bool grab(const QString& key, unsigned int mods) { return request(key, mods, true); }
    // Whether the combination (with Num Lock on, too) is free to grab.
    bool canGrab(const QString& key, unsigned int mods) {
        // Both grabs are attempts and are undone below. Releasing one that failed does no harm, as
        // a client can release only its own. It would also give up a grab made earlier with
        // grab(), so ask about combinations this program does not hold.
        const bool free = request(key, mods, true) && request(key, mods | Mod2Mask, true);
        request(key, mods, false);
        request(key, mods | Mod2Mask, false);
        return free;
    }

private:
    // Xlib reports a refused grab later, through an error handler, not as a return value. The
    // result is therefore framed by two XSync calls: the first flushes errors of earlier requests,
    // the second waits until the server has answered this one.
    bool request(const QString& key, unsigned int mods, bool grab) {
        const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(qPrintable(key)));
        XSync(m_display, False);
        s_failed = false;
        // Xlib's default handler would end the program on a refused grab. The handler is a plain
        // function pointer, so the lambda captures nothing and reports through a static member.
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) -> int {
            s_failed = true;
            return 0;
        });
        const Window root = DefaultRootWindow(m_display);
        if (grab)
            XGrabKey(m_display, code, mods, root, True, GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(m_display, code, mods, root);
        // Must come before the old handler is put back, or the error would arrive there instead.
        XSync(m_display, False);
        // The handler applies to the whole process, not to this display, so Qt's has to be
        // restored.
        XSetErrorHandler(previous);
        return !s_failed;
    }

    static inline bool s_failed = false;
    Display* m_display;
};

// Grabs match modifiers exactly, so this stands for Ctrl+Alt with no lock on; tests add LockMask
// for Caps Lock and Mod2Mask for Num Lock.
const unsigned int ctrlAlt = ControlMask | Mod1Mask;

// Closed windows that are not yet deleted are skipped; null when none is open.
setupUI* openChordWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<setupUI*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// Hands the filters a press of Ctrl+Alt+`key` as the X server reports it.
bool arriveChordPress(const char* key) {
    xcb_key_press_event_t event{};
    event.response_type = XCB_KEY_PRESS;
    // The key code depends on the keyboard layout. It is 0 when no key gives the symbol, and the
    // check below then reports failure.
    event.detail = XKeysymToKeycode(QX11Info::display(), XStringToKeysym(key));
    event.root = QX11Info::appRootWindow();
    // No lock bits, so this is a press with Num Lock and Caps Lock off.
    event.state = ControlMask | Mod1Mask;
    event.time = QX11Info::appTime();
    long result = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !event.detail)
        return false;
    // The filters run inside this call, before any queued event. A caller can thus place a press
    // exactly between two steps, which a key sent through the server does not allow. True means
    // delivered, not that a filter took it.
    dispatcher->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &event, &result);
    return true;
}

// The key-chord window's text, or a marker when it has no line edit.
QString chordText(setupUI* window) {
    // A null window is allowed: callers pass a QPointer that may have been cleared, and the marker
    // then makes the comparison fail readably.
    auto* text = window ? window->findChild<QLineEdit*>(QStringLiteral("text")) : nullptr;
    return text ? text->text() : QStringLiteral("<no chord window text>");
}

// Types `text` into the key-chord window and presses its button.
bool acceptIn(setupUI* window, const QString& text) {
    // The click runs its slots before returning, so the window's closing, the registration and a
    // warning box happen within this call. True means only that the button was pressed, not that
    // the chord was accepted.
    auto* edit = window ? window->findChild<QLineEdit*>(QStringLiteral("text")) : nullptr;
    auto* button = window ? window->findChild<QPushButton*>(QStringLiteral("button")) : nullptr;
    if (!edit || !button)
        return false;
    edit->setText(text);
    button->click();
    return true;
}

// The marker equals no chord, so a missing label fails the comparison.
QString chordLabel(const App& app) {
    auto* label = app.findChild<QLabel*>(QStringLiteral("chordLabel"));
    return label ? label->text() : QStringLiteral("<no chord label>");
}

void setUp() {
    setUpModules();
    ini::init();
}

} // namespace

class GlobalChordTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testSupport::parkPointer()); }
    // Ctrl+Alt+J is the chord an App registers at start. The translation chord is emptied, so no
    // second one gets in the way unless a test stores it.
    void init() {
        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+Alt+J"));
        ini::setValue(ini::iniData.translateChord, QString());
    }

    void outcomes_data() {
        using O = GlobalChord::Outcome;
        QTest::addColumn<QString>("text");
        QTest::addColumn<O>("outcome");
        QTest::addColumn<QString>("registered"); // empty: the previous chord stays
        QTest::newRow("Ctrl+Alt+G") << "Ctrl+Alt+G" << O::registered << "Ctrl+Alt+G";
        // The case of the text does not matter; the registered chord is reported in its normal
        // form.
        QTest::newRow("lower case read too") << "ctrl+alt+g" << O::registered << "Ctrl+Alt+G";
        // Accepted without a modifier, unlike the letter and the space below, which are needed for
        // typing.
        QTest::newRow("function key alone") << "F8" << O::registered << "F8";
        QTest::newRow("Meta") << "Meta+Shift+F9" << O::registered << "Meta+Shift+F9";
        // Asking again for the chord already held must not be mistaken for one held by another
        // program.
        QTest::newRow("same as before") << "Ctrl+Alt+P" << O::registered << "Ctrl+Alt+P";
        QTest::newRow("empty") << "" << O::notAKeySequence << "";
        QTest::newRow("words") << "hello" << O::notAKeySequence << "";
        QTest::newRow("spaces") << "Ctrl + Alt + G" << O::notAKeySequence << "";
        QTest::newRow("modifiers only") << "Ctrl+Alt" << O::notAKeySequence << "";
        // Reads as two combinations pressed in turn, while one grab covers a single press.
        QTest::newRow("two combinations") << "Ctrl+A, B" << O::notAKeySequence << "";
        QTest::newRow("letter alone") << "A" << O::needsModifier << "";
        // Shift does not count as a modifier here: Shift+A is just a capital letter.
        QTest::newRow("Shift and a letter") << "Shift+A" << O::needsModifier << "";
        QTest::newRow("space alone") << "Space" << O::needsModifier << "";
    }
    void outcomes() {
        QFETCH(QString, text);
        QFETCH(GlobalChord::Outcome, outcome);
        QFETCH(QString, registered);
        GlobalChord chord;
        // A chord is registered first, so the failing rows can show that it survives.
        QCOMPARE(chord.setChord(QStringLiteral("Ctrl+Alt+P")), GlobalChord::Outcome::registered);
        QCOMPARE(chord.setChord(text), outcome);
        // An empty column means that the earlier Ctrl+Alt+P is expected.
        QCOMPARE(chord.chord(), registered.isEmpty() ? QStringLiteral("Ctrl+Alt+P") : registered);
    }

    void pressAnywhereEmits_data() {
        QTest::addColumn<QString>("lock");
        QTest::newRow("no lock") << "";
        QTest::newRow("Num Lock on") << "Num_Lock";
        QTest::newRow("Caps Lock on") << "Caps_Lock";
    }
    void pressAnywhereEmits() {
        QFETCH(QString, lock);
        GlobalChord chord;
        QSignalSpy pressed(&chord, &GlobalChord::pressed);
        QCOMPARE(chord.setChord(QStringLiteral("Ctrl+Alt+G")), GlobalChord::Outcome::registered);
        if (!lock.isEmpty())
            QVERIFY(testSupport::pressKeys({lock}));
        const auto restore = qScopeGuard([&] {
            if (!lock.isEmpty())
                testSupport::pressKeys({lock});
        });
        QVERIFY(testSupport::pressKeys({"ctrl+alt+g"}));
        QTRY_COMPARE(pressed.count(), 1);
        QVERIFY(testSupport::pressKeys({"ctrl+g", "ctrl+alt+shift+g", "alt+g", "ctrl+alt+h"}));
        QVERIFY(testSupport::pressKeys({"ctrl+alt+g"}));
        QTRY_COMPARE(pressed.count(), 2);
        QTest::qWait(200); // nothing to wait for: the other combinations must not count
        QCOMPARE(pressed.count(), 2);
    }

    void heldElsewhereKeepsPrevious() {
        OtherProgram other;
        // The other program holds the combination without locks only, so that grab fails while
        // those with Num Lock or Caps Lock can succeed. A half-registered chord must not remain.
        QVERIFY(other.grab(QStringLiteral("h"), ctrlAlt));
        GlobalChord chord;
        QSignalSpy pressed(&chord, &GlobalChord::pressed);
        QCOMPARE(chord.setChord(QStringLiteral("Ctrl+Alt+P")), GlobalChord::Outcome::registered);
        QCOMPARE(chord.setChord(QStringLiteral("Ctrl+Alt+H")), GlobalChord::Outcome::heldElsewhere);
        QCOMPARE(chord.chord(), QStringLiteral("Ctrl+Alt+P"));
        QVERIFY(testSupport::pressKeys({"ctrl+alt+p"}));
        QTRY_COMPARE(pressed.count(), 1);
        // The lock-state grabs that did succeed were given back.
        QVERIFY(other.canGrab(QStringLiteral("h"), ctrlAlt | LockMask));
    }

    void replacingAndDestroyingRelease() {
        OtherProgram other;
        {
            // The block ends the chord's life, so the last check sees what its destructor
            // releases.
            GlobalChord chord;
            QCOMPARE(chord.setChord(QStringLiteral("Ctrl+Alt+T")),
                     GlobalChord::Outcome::registered);
            QVERIFY(!other.canGrab(QStringLiteral("t"), ctrlAlt));
            QCOMPARE(chord.setChord(QStringLiteral("Ctrl+Alt+U")),
                     GlobalChord::Outcome::registered);
            // Taking the new chord must free the old one for other programs.
            QVERIFY(other.canGrab(QStringLiteral("t"), ctrlAlt));
            QVERIFY(!other.canGrab(QStringLiteral("u"), ctrlAlt));
            // With both locks on: each lock state has to be held, not just the plain one.
            QVERIFY(!other.canGrab(QStringLiteral("u"), ctrlAlt | Mod2Mask | LockMask));
        }
        QVERIFY(other.canGrab(QStringLiteral("u"), ctrlAlt));
    }

    // The main window's flow.

    void storedChordStartsRecognition() {
        // On X the stored chord is registered while the App is built, so a press counts from here
        // on.
        App app;
        // Observe the press without running a real capture.
        QVERIFY(disconnect(&app, &App::chordPressed, &app, &App::startRecognition));
        QSignalSpy pressed(&app, &App::chordPressed);
        QCOMPARE(chordLabel(app), QStringLiteral("Ctrl+Alt+J"));
        QVERIFY(testSupport::pressKeys({"ctrl+alt+j"}));
        QTRY_COMPARE(pressed.count(), 1);
    }

    // A modal box (the about box) would sit under the capture dialog and take
    // all input from it, leaving a frozen screen nobody can dismiss.
    void chordIgnoredWhileModalBoxOpen() {
        App app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QVERIFY(disconnect(&app, &App::chordPressed, &app, &App::startRecognition));
        QSignalSpy pressed(&app, &App::chordPressed);
        int pressedWhileOpen = -1;
        QTimer::singleShot(0, &app, [&] {
            QWidget* about = QApplication::activeModalWidget();
            QVERIFY(about);
            QVERIFY(testSupport::pressKeys({"ctrl+alt+j"}));
            QTest::qWait(400); // nothing to wait for: no press may count while it is open
            pressedWhileOpen = pressed.count();
            about->close();
        });
        app.showAbout();
        QCOMPARE(pressedWhileOpen, 0);
        QVERIFY(testSupport::pressKeys({"ctrl+alt+j"}));
        QTRY_COMPARE(pressed.count(), 1);
    }

    // A recognition started by the chord runs the capture dialog, which adds
    // and removes a native event filter of its own while the press is being
    // handled; the one press must still start one recognition.
    void pressHandledOnceWhileFiltersChange() {
        struct Passive : QAbstractNativeEventFilter {
            bool nativeEventFilter(const QByteArray&, void*, long*) override { return false; }
        };
        App app;
        QVERIFY(disconnect(&app, &App::chordPressed, &app, &App::startRecognition));
        int handled = 0;
        connect(&app, &App::chordPressed, this, [&] {
            ++handled;
            Passive dialogFilter;
            QCoreApplication::instance()->installNativeEventFilter(&dialogFilter);
            QTest::qWait(50); // the dialog's own event loop, as it runs under the press
            QCoreApplication::instance()->removeNativeEventFilter(&dialogFilter);
        });
        QVERIFY(testSupport::pressKeys({"ctrl+alt+j"}));
        QTRY_COMPARE(handled, 1);
        QTest::qWait(300); // nothing to wait for: the press must not be handled twice
        QCOMPARE(handled, 1);
    }

    // A press is judged by what was open when it arrived: one that arrives
    // while the key-chord window or a modal box is open starts nothing, also
    // when whatever would judge it runs only after they closed. The press is
    // handed to the filters directly, so the order does not hang on timing.
    void pressWhileBlockedStartsNothingLater_data() {
        QTest::addColumn<bool>("chordWindow"); // else the about box
        QTest::newRow("key-chord window") << true;
        QTest::newRow("about box") << false;
    }
    void pressWhileBlockedStartsNothingLater() {
        QFETCH(bool, chordWindow);
        App app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QVERIFY(disconnect(&app, &App::chordPressed, &app, &App::startRecognition));
        QSignalSpy pressed(&app, &App::chordPressed);
        if (chordWindow) {
            app.openChordWindow();
            QPointer<setupUI> window = openChordWindow();
            QVERIFY(window);
            QVERIFY(arriveChordPress("j"));
            QVERIFY(acceptIn(window, QStringLiteral("Ctrl+Alt+L")));
            QVERIFY(!window || !window->isVisible());
        } else {
            bool arrived = false;
            QTimer::singleShot(0, &app, [&] {
                QWidget* about = QApplication::activeModalWidget();
                if (!about)
                    return; // and `arrived` says so
                arrived = arriveChordPress("j");
                about->close();
            });
            app.showAbout();
            QVERIFY(arrived);
        }
        QVERIFY(!QApplication::activeModalWidget());
        QTest::qWait(200); // nothing to wait for: the press held back must not come later
        QCOMPARE(pressed.count(), 0);
        // Not a chord that stopped working.
        QVERIFY(arriveChordPress(chordWindow ? "l" : "j"));
        QTRY_COMPARE(pressed.count(), 1);
    }

    void acceptedChordIsRegisteredAndStored() {
        App app;
        QVERIFY(disconnect(&app, &App::chordPressed, &app, &App::startRecognition));
        QSignalSpy pressed(&app, &App::chordPressed);
        app.openChordWindow();
        QPointer<setupUI> window = openChordWindow();
        QVERIFY(window);
        QTRY_VERIFY(window->listener()->isListening());

        // While recording, the chord is a key like any other.
        QVERIFY(testSupport::pressKeys({"ctrl+alt+l"}));
        QTRY_COMPARE(chordText(window), QStringLiteral("Ctrl+Alt+L"));
        QTRY_VERIFY(window->listener()->isListening());
        QVERIFY(testSupport::pressKeys({"ctrl+alt+j"}));
        QTRY_COMPARE(chordText(window), QStringLiteral("Ctrl+Alt+J"));
        QCOMPARE(pressed.count(), 0);

        QVERIFY(acceptIn(window, QStringLiteral("Ctrl+Alt+L")));
        QTRY_VERIFY(!window); // closed and released
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+Alt+L"));
        QCOMPARE(chordLabel(app), QStringLiteral("Ctrl+Alt+L"));

        QVERIFY(testSupport::pressKeys({"ctrl+alt+j"})); // the old chord is released
        QVERIFY(testSupport::pressKeys({"ctrl+alt+l"}));
        QTRY_COMPARE(pressed.count(), 1);
        QTest::qWait(200); // nothing to wait for: the old chord must not count
        QCOMPARE(pressed.count(), 1);
    }

    void refusedChordKeepsPrevious_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("held by another program") << "Ctrl+Alt+M"
                                                 << "已被其他程序占用";
        QTest::newRow("no key sequence") << "Ctrl + Alt"
                                         << "不是有效的快捷键";
        QTest::newRow("letter alone") << "B"
                                      << "缺少 Ctrl、Alt 或 Meta 键";
    }
    void refusedChordKeepsPrevious() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        OtherProgram other;
        // Held in all three rows, though only the first asks for this combination; the other two
        // fail on the text alone.
        QVERIFY(other.grab(QStringLiteral("m"), ctrlAlt));
        testSupport::MessageBoxWatcher boxes;
        App app;
        QVERIFY(disconnect(&app, &App::chordPressed, &app, &App::startRecognition));
        QSignalSpy pressed(&app, &App::chordPressed);
        app.openChordWindow();
        QPointer<setupUI> window = openChordWindow();
        QVERIFY(window);
        QVERIFY(acceptIn(window, text));

        // No waiting is needed, because the warning opens within the click.
        QCOMPARE(boxes.boxes().size(), 1);
        const auto box = boxes.boxes().first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        // With an owner the box stays in front of its window and cannot get lost behind it.
        QVERIFY(box.hasOwner);
        QVERIFY2(box.text.contains(message), qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("Ctrl+Alt+J")), qPrintable(box.text));
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+Alt+J"));
        QCOMPARE(chordLabel(app), QStringLiteral("Ctrl+Alt+J"));
        QTRY_VERIFY(!window);
        // The settings and the label could be right while the grab is gone, so the earlier chord
        // is pressed as well.
        QVERIFY(testSupport::pressKeys({"ctrl+alt+j"}));
        QTRY_COMPARE(pressed.count(), 1);
    }

    // Two chords of one combination would start both works at one press: of
    // two equal stored ones the second yields at start, and the window
    // refuses the other chord's combination.
    void oneCombinationStartsOneWork() {
        ini::setValue(ini::iniData.translateChord, QStringLiteral("Alt+Ctrl+J"));
        testSupport::MessageBoxWatcher boxes;
        App app;
        const QString status = app.statusBar()->currentMessage();
        QVERIFY2(status.contains(QStringLiteral("已用于截图识别")), qPrintable(status));
        int presses = 0;
        for (ChordFlow* flow : app.findChildren<ChordFlow*>()) {
            QVERIFY(disconnect(flow, &ChordFlow::pressed, &app, nullptr));
            connect(flow, &ChordFlow::pressed, this, [&] { ++presses; });
        }
        QVERIFY(testSupport::pressKeys({"ctrl+alt+j"}));
        QTRY_COMPARE(presses, 1);
        QTest::qWait(200); // nothing to wait for: one press, one start
        QCOMPARE(presses, 1);

        ini::setValue(ini::iniData.translateChord, QStringLiteral("Ctrl+Alt+L"));
        app.openChordWindow();
        QPointer<setupUI> window = openChordWindow();
        QVERIFY(acceptIn(window, QStringLiteral("Ctrl+Alt+L")));
        QCOMPARE(boxes.boxes().size(), 1);
        const QString said = boxes.boxes().first().text;
        QVERIFY2(said.contains(QStringLiteral("已用于截图翻译")) &&
                     said.contains(QStringLiteral("Ctrl+Alt+J")),
                 qPrintable(said));
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+Alt+J"));
    }

    void storedChordHeldAtStartIsReported() {
        OtherProgram other;
        QVERIFY(other.grab(QStringLiteral("n"), ctrlAlt));
        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+Alt+N"));
        testSupport::MessageBoxWatcher boxes;
        App app;
        // Read without waiting, since the grab is refused while the App is being built.
        const QString status = app.statusBar()->currentMessage();
        QVERIFY2(status.contains(QStringLiteral("已被其他程序占用")), qPrintable(status));
        // At start the status line is enough; a box would stand in the way each time the program
        // opens.
        QVERIFY(boxes.boxes().isEmpty());
        // The setting survives the failed registration, so a later start can try the same chord
        // again.
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+Alt+N"));
    }

    void closingAppClosesChordWindow() {
        // Declared outside the block, so it can tell after the App is gone whether the window was
        // deleted too. A modal window left behind would have nobody to close it.
        QPointer<setupUI> window;
        {
            App app;
            app.openChordWindow();
            window = openChordWindow();
            QVERIFY(window);
        }
        QVERIFY(!window);
    }
};

VELDRA_TEST_MAIN_WITH(GlobalChordTest, setUp)
#include "tst_globalChord.moc"
