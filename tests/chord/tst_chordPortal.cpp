// The global chord on Wayland, through the desktop's global-shortcuts portal:
// a fake portal on a private session bus answers as a desktop would, agrees,
// refuses, fails, stays silent or is missing. Also the key-chord window there:
// what it tells the user, and reading its own keys where no program may
// observe the desktop's.
#include "app/moduleSetUp.h"
#include "chord/getChordThread.h"
#include "chord/setupUI.h"
#include "platform/globalChord.h"
#include "settings/ini.h"
#include "tests/fakes/fakeShortcutsPortal.h"
#include "tests/support/messageBoxWatcher.h"
#include "tests/support/privateBus.h"
#include "tests/support/testMain.h"
#include "ui/mainPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>

#include <memory>

using testSupport::FakeShortcutsPortal;
using Outcome = GlobalChord::Outcome;
// Exercises GlobalChord, the main window and the key-chord window inside the test process, against
// a fake portal that a test creates before the objects that talk to it. setUp() puts the process
// on a private bus and selects the portal before the modules are set up. The first tests use
// GlobalChord alone, with settle() turning its asynchronous answer into a return value; the later
// ones go through App, from the stored chord to the status bar, the window and the message boxes.
// Settings and the capture count are shared by the process, so init() clears the stored chord and
// the count is compared with an earlier reading.
Q_DECLARE_METATYPE(GlobalChord::Outcome)
Q_DECLARE_METATYPE(FakeShortcutsPortal::Mode)

namespace {

void setUp() {
    // Comes first, and a failure aborts the program, so no test can reach the desktop's real
    // session bus.
    if (!testSupport::startPrivateBus())
        qFatal("no private D-Bus session bus (dbus-daemon)");
    // Set before any GlobalChord exists; registersThroughPortal() checks that the portal was
    // indeed chosen.
    qputenv("VELDRA_GLOBAL_CHORD", "portal");
    setUpModules();
    ini::init();
}

// The outcome of a setChord, waiting for the desktop's answer if it is pending.
Outcome settle(GlobalChord& chord, const QString& text, int limitMs = 3000) {
    // Attached before setChord(), so an answer cannot slip past between the call and the wait.
    QSignalSpy settled(&chord, &GlobalChord::settled);
    const Outcome outcome = chord.setChord(text);
    // Outcomes known without asking the desktop, such as needsModifier, come back directly.
    if (outcome != Outcome::pending)
        return outcome;
    // No answer within the limit is returned as pending. No test expects that value, so the
    // caller's comparison fails and shows it.
    if (!settled.wait(limitMs))
        return Outcome::pending;
    return settled.first().first().value<Outcome>();
}

// An unset variable reads as 0, so the count can be read before the first capture. It belongs to
// the whole process, so only the difference between two readings means anything.
int captures() {
    return qEnvironmentVariableIntValue("VELDRA_FAKE_CAPTURE_CALLS");
}

// Only a visible window counts, so one that was closed but not yet deleted is passed over. Returns
// null when there is none, which callers check before using it.
setupUI* chordWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<setupUI*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// A missing label reads as empty text, so the check for the expected words fails with a message
// instead of crashing.
QString notice(setupUI* window) {
    auto* label = window->findChild<QLabel*>(QStringLiteral("notice"));
    return label ? label->text() : QString();
}

} // namespace

class ChordPortalTest : public QObject {
    Q_OBJECT

private slots:
    // QSignalSpy keeps arguments as QVariant and needs the type registered; settle() reads the
    // outcome back from there.
    void initTestCase() { qRegisterMetaType<GlobalChord::Outcome>(); }
    // Runs before each test function and each data row, so an App does not start with the chord a
    // previous one stored.
    void init() { ini::setValue(ini::iniData.chord, QString()); }

    void registersThroughPortal() {
        // Declared before the chord, so the portal is there when the chord first asks and is still
        // there when the chord is destroyed.
        FakeShortcutsPortal portal;
        QVERIFY(portal.registered());
        GlobalChord chord;
        QCOMPARE(chord.kind(), GlobalChord::Kind::desktopPortal);
        // What the desktop offers is known only after its reply, so the value has to be waited
        // for.
        QTRY_COMPARE(chord.support(), GlobalChord::Support::offered);
        QCOMPARE(settle(chord, QStringLiteral("ctrl+alt+g")), Outcome::registered);
        // The text was given in lower case; the chord is kept in its normalised spelling.
        QCOMPARE(chord.chord(), QStringLiteral("Ctrl+Alt+G"));
        // What the desktop says it bound, which need not be the trigger that was asked for.
        QCOMPARE(chord.desktopTrigger(), portal.triggerDescription);
        QVERIFY(portal.calls().contains(QStringLiteral("CreateSession")));
        QVERIFY2(portal.bound().size() == 1 && portal.bound().first().size() == 1,
                 "one BindShortcuts with one shortcut");
        const PortalShortcut asked = portal.bound().first().first();
        QCOMPARE(asked.id, QStringLiteral("capture"));
        // The portal has its own notation: modifiers in capitals, then the key by its keysym name,
        // hence the lower-case g.
        QCOMPARE(asked.options.value(QStringLiteral("preferred_trigger")).toString(),
                 QStringLiteral("CTRL+ALT+g"));
        QCOMPARE(asked.options.value(QStringLiteral("description")).toString(),
                 QStringLiteral("截图识别"));

        // A second chord takes a new session; the old one is closed.
        const QString first = portal.boundSession();
        QCOMPARE(settle(chord, QStringLiteral("Meta+Shift+F9")), Outcome::registered);
        // Meta is called LOGO in that notation, and SHIFT comes before it although the text named
        // Meta first.
        QCOMPARE(portal.bound().last().first().options.value(QStringLiteral("preferred_trigger")),
                 QVariant(QStringLiteral("SHIFT+LOGO+F9")));
        QVERIFY(portal.boundSession() != first);
        // The old session is closed by a message of its own, which may arrive after the new chord
        // is reported as registered.
        QTRY_VERIFY(portal.closedSessions().contains(first));
    }

    void activationEmitsPressed() {
        FakeShortcutsPortal portal;
        GlobalChord chord;
        QSignalSpy pressed(&chord, &GlobalChord::pressed);
        QCOMPARE(settle(chord, QStringLiteral("Ctrl+Alt+G")), Outcome::registered);
        portal.activate(portal.boundSession());
        QTRY_COMPARE(pressed.count(), 1);
        // The right session with a foreign shortcut id, then a foreign session: both have to match
        // for the chord to count as pressed.
        portal.activate(portal.boundSession(), QStringLiteral("something else"));
        portal.activate(QStringLiteral("/org/freedesktop/portal/desktop/session/other/s1"));
        QTest::qWait(300); // nothing to wait for: neither may count
        QCOMPARE(pressed.count(), 1);
        chord.clear();
        // The fake still names the session that clear() gave up, so this is a late activation of a
        // chord no longer wanted.
        portal.activate(portal.boundSession());
        QTest::qWait(300); // nothing to wait for: a cleared chord hears nothing
        QCOMPARE(pressed.count(), 1);
    }

    void failureKeepsPrevious_data() {
        QTest::addColumn<FakeShortcutsPortal::Mode>("mode");
        QTest::addColumn<Outcome>("outcome");
        using M = FakeShortcutsPortal::Mode;
        QTest::newRow("refused") << M::refuse << Outcome::refused;
        QTest::newRow("failed") << M::fail << Outcome::failed;
        // A desktop that agrees but binds no shortcut is reported like one that refused.
        QTest::newRow("bound nothing") << M::bindNothing << Outcome::refused;
        QTest::newRow("no answer") << M::silent << Outcome::noAnswer;
    }
    void failureKeepsPrevious() {
        QFETCH(FakeShortcutsPortal::Mode, mode);
        QFETCH(Outcome, outcome);
        FakeShortcutsPortal portal;
        GlobalChord chord;
        QSignalSpy pressed(&chord, &GlobalChord::pressed);
        QCOMPARE(settle(chord, QStringLiteral("Ctrl+Alt+P")), Outcome::registered);
        const QString session = portal.boundSession();
        // Changed only now, so the same chord first succeeds and then fails, and there is a
        // previous one to keep.
        portal.mode = mode;
        // Longer than settle()'s default, because with a silent portal the outcome arrives only
        // when GlobalChord itself stops waiting.
        QCOMPARE(settle(chord, QStringLiteral("Ctrl+Alt+G"), 10000), outcome);
        QCOMPARE(chord.chord(), QStringLiteral("Ctrl+Alt+P"));
        // The new chord is tried beside the old one; closing the old session first would leave the
        // user with none after a failure.
        QVERIFY(!portal.closedSessions().contains(session));
        portal.activate(session);
        QTRY_COMPARE(pressed.count(), 1);
    }

    void noPortal_data() {
        QTest::addColumn<bool>("portalService");
        QTest::newRow("no portal service") << false;
        QTest::newRow("portal without global shortcuts") << true;
    }
    void noPortal() {
        QFETCH(bool, portalService);
        // Left null in the first row, so nobody owns the portal's name; in the second the service
        // exists but lacks the interface.
        std::unique_ptr<FakeShortcutsPortal> portal;
        if (portalService)
            portal = std::make_unique<FakeShortcutsPortal>(FakeShortcutsPortal::Mode::noInterface);
        GlobalChord chord;
        QTRY_COMPARE(chord.support(), GlobalChord::Support::missing);
        // A missing service is an outcome of its own, apart from a refusal or a failure, and
        // leaves no chord set.
        QCOMPARE(settle(chord, QStringLiteral("Ctrl+Alt+G")), Outcome::unavailable);
        QCOMPARE(chord.chord(), QString());
        // The check of the text comes first, wherever the chord goes.
        QCOMPARE(chord.setChord(QStringLiteral("A")), Outcome::needsModifier);
    }

    // The main window's flow.

    void activationStartsOneRecognition() {
        FakeShortcutsPortal portal;
        // Stored before App is created, which registers the stored chord by itself at start.
        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+Alt+G"));
        App app;
        QTRY_VERIFY(!portal.boundSession().isEmpty());
        // A bound session shows only the fake's side. The status text shows that App has the
        // answer too; an activation sent earlier might find no chord in force.
        QTRY_VERIFY(app.statusBar()->currentMessage().contains(QStringLiteral("已在桌面注册")));
        const int before = captures();
        portal.activate(portal.boundSession());
        QTRY_COMPARE(captures(), before + 1);
        QTRY_VERIFY(app.isVisible());
        QTest::qWait(300); // nothing to wait for: no second capture may start
        QCOMPARE(captures(), before + 1);
    }

    void chordFromWindow_data() {
        QTest::addColumn<FakeShortcutsPortal::Mode>("mode");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("box"); // empty: none
        using M = FakeShortcutsPortal::Mode;
        // Only the agreed chord replaces the stored one; after a refusal or a failure the settings
        // must still hold Ctrl+Alt+P.
        QTest::newRow("bound") << M::bind << "Ctrl+Alt+G"
                               << "";
        QTest::newRow("refused") << M::refuse << "Ctrl+Alt+P"
                                 << "没有接受";
        QTest::newRow("failed") << M::fail << "Ctrl+Alt+P"
                                << "未能注册";
    }
    void chordFromWindow() {
        QFETCH(FakeShortcutsPortal::Mode, mode);
        QFETCH(QString, stored);
        QFETCH(QString, box);
        FakeShortcutsPortal portal;
        ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+Alt+P"));
        App app;
        QTRY_VERIFY(!portal.boundSession().isEmpty());
        // The stored chord is in force only once the desktop's answer arrived.
        QTRY_VERIFY(app.statusBar()->currentMessage().contains(QStringLiteral("已在桌面注册")));
        portal.mode = mode;
        // Watching starts before the click, so a box that opens during it is seen as well.
        testSupport::MessageBoxWatcher boxes;
        app.openChordWindow();
        // The pointer becomes null if the window is deleted, so it cannot dangle.
        QPointer<setupUI> window = chordWindow();
        QVERIFY(window);
        window->findChild<QLineEdit*>(QStringLiteral("text"))
            ->setText(QStringLiteral("Ctrl+Alt+G"));
        window->findChild<QPushButton*>(QStringLiteral("button"))->click();
        if (box.isEmpty()) {
            // The settings change only after the desktop's answer, hence the wait. The label and
            // the status bar are then read without one, so they must be up to date by the same
            // moment.
            QTRY_COMPARE(ini::getValue(ini::iniData.chord), stored);
            QCOMPARE(app.findChild<QLabel*>(QStringLiteral("chordLabel"))->text(), stored);
            const QString status = app.statusBar()->currentMessage();
            QVERIFY2(status.contains(portal.triggerDescription), qPrintable(status));
            QVERIFY(boxes.boxes().isEmpty());
            return;
        }
        QTRY_COMPARE(boxes.boxes().size(), 1);
        const QString text = boxes.boxes().first().text;
        // The box has to give the reason and also name the chord that stays in force.
        QVERIFY2(text.contains(box) && text.contains(QStringLiteral("Ctrl+Alt+P")),
                 qPrintable(text));
        QCOMPARE(ini::getValue(ini::iniData.chord), stored);
    }

    void chordWindowTellsWhatWorks_data() {
        QTest::addColumn<bool>("portalOffered");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("portal") << true << QStringList{QStringLiteral("全局快捷键服务注册")};
        QTest::newRow("no portal")
            << false
            << QStringList{QStringLiteral("没有提供全局快捷键服务"),
                           QStringLiteral("veldra --capture"), QStringLiteral("GNOME："),
                           QStringLiteral("KDE：")};
    }
    void chordWindowTellsWhatWorks() {
        QFETCH(bool, portalOffered);
        QFETCH(QStringList, words);
        std::unique_ptr<FakeShortcutsPortal> portal;
        if (portalOffered)
            portal = std::make_unique<FakeShortcutsPortal>();
        App app;
        // Once the desktop has said what it offers.
        const QList<GlobalChord*> chords = app.findChildren<GlobalChord*>();
        QVERIFY(!chords.isEmpty());
        // The note depends on this answer, so the window is opened only when no chord's support is
        // unknown. The long limit leaves time for a desktop where the service is missing.
        for (const GlobalChord* chord : chords)
            QTRY_VERIFY_WITH_TIMEOUT(chord->support() != GlobalChord::Support::unknown, 15000);
        app.openChordWindow();
        setupUI* window = chordWindow();
        QVERIFY(window);
        const QString text = notice(window);
        for (const QString& word : words)
            QVERIFY2(text.contains(word), qPrintable(text));
        QVERIFY(window->width() > 230); // the note fits
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Optional and without influence on the result: when the variable holds a file name, the
        // whole screen is saved there for a person to look at.
        if (!qEnvironmentVariableIsEmpty("VELDRA_SHOT"))
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"),
                               qEnvironmentVariable("VELDRA_SHOT")});
        window->close();
    }

    // Where no program may observe the desktop's keys (a native Wayland
    // session), the window's own key events give the combination.
    void windowReadsItsOwnKeys() {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY"); // the key listener finds no X server to observe
        auto window = std::make_unique<setupUI>();
        // DISPLAY is missing only while the window and its listener are constructed; putting it
        // back keeps the rest of the process unaffected.
        qputenv("DISPLAY", display);
        // Makes sure the listener is really out of action; otherwise the text below could have
        // come from it and not from the window's own events.
        QVERIFY(!window->listener()->canListen());
        auto* text = window->findChild<QLineEdit*>(QStringLiteral("text"));
        // The key goes to the line edit, which must show the combination's name rather than a
        // typed letter.
        QTest::keyClick(text, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(text->text(), QStringLiteral("Ctrl+Alt+K"));
        // Pressing a modifier is the first step of any new combination and must not wipe out the
        // one already shown.
        QTest::keyClick(text, Qt::Key_Control, Qt::ControlModifier); // a modifier alone
        QCOMPARE(text->text(), QStringLiteral("Ctrl+Alt+K"));
        // The new key replaces the whole text instead of being added to it.
        QTest::keyClick(text, Qt::Key_F8);
        QCOMPARE(text->text(), QStringLiteral("F8"));
        QSignalSpy accepted(window.get(), &setupUI::chordSignal);
        window->findChild<QPushButton*>(QStringLiteral("button"))->click();
        // One click hands over the chord once, with the text exactly as shown.
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(accepted.first().first().toString(), QStringLiteral("F8"));
    }
};

VELDRA_TEST_MAIN_WITH(ChordPortalTest, setUp)
#include "tst_chordPortal.moc"
