// The key-chord window: shows the stored chord, takes reported combinations,
// hands an accepted chord on, stops its listener on every close.
#include "chord/getChordThread.h"
#include "chord/setupUI.h"
#include "settings/ini.h"
#include "tests/chord/xInput.h"
#include "tests/support/testMain.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

namespace {

// Found by object name; null if no such child exists, which opensShowingStoredChord checks before
// using it.
QLineEdit* lineEdit(setupUI& w) {
    return w.findChild<QLineEdit*>(QStringLiteral("text"));
}

QPushButton* setButton(setupUI& w) {
    return w.findChild<QPushButton*>(QStringLiteral("button"));
}

void setUp() {
    ini::init();
}

} // namespace

class ChordWindowTest : public QObject {
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the whole class, as the clicks and modal checks depend on
    // control over the pointer.
    void initTestCase() { QVERIFY(testSupport::parkPointer()); }
    // Ctrl+Alt+K is the known starting value; tests that expect nothing to be stored compare with
    // it afterwards.
    void init() { ini::setValue(ini::iniData.chord, QStringLiteral("Ctrl+Alt+K")); }

    void opensShowingStoredChord_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("chord") << "Ctrl+Alt+K";
        QTest::newRow("nothing stored") << "";
        QTest::newRow("shown as stored, spaces and all") << "  Ctrl + Alt + K  ";
    }
    void opensShowingStoredChord() {
        QFETCH(QString, stored);
        // Written before the window is built, because the constructor reads the setting.
        ini::setValue(ini::iniData.chord, stored);
        setupUI w;
        QVERIFY(w.isVisible());
        QLineEdit* text = lineEdit(w);
        QVERIFY(text);
        QCOMPARE(text->text(), stored);
        // The mask drops the vertical bits, which would otherwise make the comparison fail for a
        // field that is also centred vertically.
        QCOMPARE(text->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // chord() holds what was accepted, not what is shown, so it is empty until the button is
        // pressed.
        QVERIFY(w.chord().isEmpty());
        // Building the window also shows it and starts the thread. Running is less than listening:
        // the thread may not be ready for keys yet.
        QVERIFY(w.listener()->isRunning());
    }

    void windowProperties() {
        setupUI w;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("设置截图快捷键"));
        // Fixed, at least 230 x 50, as large as its widgets need.
        QVERIFY(w.width() >= 230 && w.height() >= 50);
        // Equal minimum, maximum and current sizes are what makes the window fixed.
        QCOMPARE(w.minimumSize(), w.size());
        QCOMPARE(w.maximumSize(), w.size());
        // Guards against a fixed size smaller than the layout needs, which would cut the widgets
        // off with no way to enlarge them.
        QVERIFY(w.size().width() >= w.layout()->minimumSize().width());
        QCOMPARE(w.windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), &w);
        // The corner, not the middle of the window, sits on the centre.
        QCOMPARE(w.pos(), QGuiApplication::primaryScreen()->availableGeometry().center());
        // A plain window, not a dialog, although it is modal; the title bar hints are checked one
        // by one below.
        QCOMPARE(w.windowType(), Qt::Window);
        const Qt::WindowFlags f = w.windowFlags();
        QVERIFY(f.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(f.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!f.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!f.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!f.testFlag(Qt::FramelessWindowHint));
        auto* layout = qobject_cast<QHBoxLayout*>(w.layout());
        QVERIFY(layout);
        QCOMPARE(layout->count(), 3);
        // The order of the layout is the order on the screen: text, set, clear.
        QCOMPARE(layout->itemAt(0)->widget(), lineEdit(w));
        QCOMPARE(layout->itemAt(1)->widget(), setButton(w));
        QCOMPARE(setButton(w)->text(), QStringLiteral("设置"));
        QCOMPARE(layout->itemAt(2)->widget()->objectName(), QStringLiteral("clear"));
        // A long combination fits the field in its font.
        QVERIFY(lineEdit(w)->width() >
                lineEdit(w)->fontMetrics().horizontalAdvance(QStringLiteral("Ctrl+Alt+Shift+F12")));
    }

    void otherWindowsTakeNoInput() {
        QPushButton other(QStringLiteral("other"));
        other.move(0, 0);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QSignalSpy clicked(&other, &QPushButton::clicked);
        const QPoint middle = other.mapToGlobal(other.rect().center());
        const auto park = qScopeGuard([] { testSupport::parkPointer(); });
        {
            setupUI w;
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(testSupport::clickAt(middle));
            QTest::qWait(300); // nothing to wait for: the click must not get through
            QCOMPARE(clicked.count(), 0);
        }
        QVERIFY(testSupport::clickAt(middle)); // the window is gone: input again
        QTRY_COMPARE(clicked.count(), 1);
    }

    void reportedCombinationReplacesText() {
        setupUI w;
        // Text typed by hand must be replaced as a whole by the next combination, not added to.
        lineEdit(w)->setText(QStringLiteral("typed by hand"));
        // A key pressed before the listener is ready would be lost and the test would fail by
        // chance.
        QTRY_VERIFY(w.listener()->isListening());
        QVERIFY(testSupport::pressKeys({"ctrl+alt+r"}));
        QTRY_COMPARE(lineEdit(w)->text(), QStringLiteral("Ctrl+Alt+R"));
        // The listener has to be ready again after a report; waiting here keeps the second
        // combination from falling into a gap.
        QTRY_VERIFY(w.listener()->isListening());
        QVERIFY(testSupport::pressKeys({"shift+F3"}));
        QTRY_COMPARE(lineEdit(w)->text(), QStringLiteral("Shift+F3"));
    }

    void emptyTextDoesNothing() {
        setupUI w;
        QSignalSpy accepted(&w, &setupUI::chordSignal);
        // With an empty field the button must neither emit, nor close the window, nor stop the
        // listener.
        lineEdit(w)->clear();
        QTest::mouseClick(setButton(w), Qt::LeftButton);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(w.isVisible());
        QVERIFY(w.listener()->isRunning());
        // Still listening: a combination still arrives.
        QTRY_VERIFY(w.listener()->isListening());
        QVERIFY(testSupport::pressKeys({"ctrl+alt+e"}));
        QTRY_COMPARE(lineEdit(w)->text(), QStringLiteral("Ctrl+Alt+E"));
    }

    void acceptEmitsTextAsItStands_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("chord") << "Ctrl+Alt+Q";
        QTest::newRow("spaces kept") << "  Ctrl + Alt + Q  ";
        QTest::newRow("not a chord at all") << "随便 some text";
    }
    void acceptEmitsTextAsItStands() {
        QFETCH(QString, text);
        setupUI w;
        QTRY_VERIFY(w.listener()->isListening());
        bool openWhenEmitted = false;
        bool listenerRunningWhenEmitted = false;
        connect(&w, &setupUI::chordSignal, this, [&] {
            openWhenEmitted = w.isVisible();
            listenerRunningWhenEmitted = w.listener()->isListening();
        });
        QSignalSpy accepted(&w, &setupUI::chordSignal);
        lineEdit(w)->setText(text);
        QTest::mouseClick(setButton(w), Qt::LeftButton);

        QCOMPARE(accepted.count(), 1);
        QCOMPARE(accepted.first().first().toString(), text);
        QCOMPARE(w.chord(), text);
        QVERIFY(openWhenEmitted); // the signal comes first, then the stop and the close
        QVERIFY(listenerRunningWhenEmitted);
        QVERIFY(!w.isVisible());
        QVERIFY(w.listener()->wait(5000));
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+Alt+K"));

        QVERIFY(testSupport::pressKeys({"ctrl+alt+z", "F4"}));
        QTest::qWait(400); // nothing to wait for: a closed window hears no keys
        QCOMPARE(lineEdit(w)->text(), text);
        QCOMPARE(accepted.count(), 1);
    }

    void closingEmitsNothingAndStopsListener() {
        setupUI w;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.listener()->isListening());
        QSignalSpy accepted(&w, &setupUI::chordSignal);
        lineEdit(w)->setText(QStringLiteral("Ctrl+Alt+W"));
        QVERIFY(w.close()); // what the title bar's close button runs
        QVERIFY(!w.isVisible());
        QVERIFY(w.listener()->wait(5000));
        QVERIFY(testSupport::pressKeys({"ctrl+alt+x"}));
        QTest::qWait(400); // nothing to wait for: a closed window hears no keys
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(lineEdit(w)->text(), QStringLiteral("Ctrl+Alt+W"));
        QCOMPARE(ini::getValue(ini::iniData.chord), QStringLiteral("Ctrl+Alt+K"));
    }

    // Esc, pressed in the window or anywhere, leaves without a chord; it is
    // never recorded as one.
    void escapeCancels() {
        setupUI w;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_VERIFY(w.listener()->isListening());
        QSignalSpy accepted(&w, &setupUI::chordSignal);
        QSignalSpy cleared(&w, &setupUI::chordCleared);
        // Sent through the display and not to a widget, so the closing comes after a delay and is
        // waited for.
        QVERIFY(testSupport::pressKeys({"Escape"}));
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(w.listener()->wait(5000));
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(cleared.count(), 0);
        // The stored chord is still shown, so the key was not written into the field on the way
        // out.
        QCOMPARE(lineEdit(w)->text(), QStringLiteral("Ctrl+Alt+K"));
    }

    // 清除 asks for no chord at all, and closes.
    void clearAsksForNoChord() {
        setupUI w;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Two signals keep the cases apart: clearing must not look like accepting an empty text.
        QSignalSpy accepted(&w, &setupUI::chordSignal);
        QSignalSpy cleared(&w, &setupUI::chordCleared);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("clear")), Qt::LeftButton);
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(accepted.count(), 0);
        QVERIFY(!w.isVisible());
        QVERIFY(w.listener()->wait(5000));
    }

    void destroyingOpenWindowReturns() {
        // On the heap, so that the window is destroyed at a chosen moment, with its listener busy:
        // the case where the destructor has a working thread to end.
        auto* w = new setupUI;
        QTRY_VERIFY(w->listener()->isListening());
        delete w; // a hang here fails by the test's time limit
        // A modal window left registered would go on blocking input to the rest of the program.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
};

VELDRA_TEST_MAIN_WITH(ChordWindowTest, setUp)
#include "tst_chordWindow.moc"
