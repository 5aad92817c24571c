// The key listener: combinations pressed anywhere, read through the X RECORD
// extension, reported once each as portable text; stopping from the GUI thread.
#include "chord/getChordThread.h"
#include "platform/keyboardHook.h"
#include "tests/chord/xInput.h"
#include "tests/support/testMain.h"

#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>

#include <X11/keysym.h>

namespace {

// Collects reports on the listener's own thread, so what is seen is what was
// emitted, not what the event loop delivered so far.
class Reports {
public:
    // The lambda keeps this object's address. The mutex member makes the class non-copyable, so no
    // copy can exist that looks connected but collects nothing.
    explicit Reports(getChordThread& listener) {
        QObject::connect(
            &listener, &getChordThread::trigger, &listener,
            [this](const QString& s) {
                // The append runs on the thread that emits while the test polls from its own, and
                // QStringList does not allow a write beside a read.
                QMutexLocker lock(&m_mutex);
                m_texts << s;
            },
            Qt::DirectConnection);
    }
    // Returns a copy taken under the lock, so a caller can walk it while further reports arrive.
    QStringList texts() const {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }
    // Locks through texts(). QMutex is not recursive, so calling this with m_mutex held would
    // deadlock.
    int count() const { return texts().size(); }

private:
    mutable QMutex m_mutex;
    QStringList m_texts;
};

} // namespace

class KeyListenerTest : public QObject {
    Q_OBJECT

private slots:
    // With the focus set to PointerRoot, keys go to the window under the pointer, so its place
    // matters. A failure here makes Qt Test skip every test of the class.
    void initTestCase() { QVERIFY(testSupport::parkPointer()); }

    void reportsEachCombinationOnce_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("after"); // puts lock states back

        QTest::newRow("Ctrl+Alt+A") << QStringList{"ctrl+alt+a"} << "Ctrl+Alt+A" << QStringList();
        QTest::newRow("Shift+F1") << QStringList{"shift+F1"} << "Shift+F1" << QStringList();
        QTest::newRow("plain letter") << QStringList{"a"} << "A" << QStringList();
        QTest::newRow("digit keeps its unshifted name")
            << QStringList{"ctrl+shift+1"} << "Ctrl+Shift+1" << QStringList();
        QTest::newRow("Super is Meta") << QStringList{"super+F5"} << "Meta+F5" << QStringList();
        QTest::newRow("named key") << QStringList{"ctrl+Delete"} << "Ctrl+Del" << QStringList();
        QTest::newRow("modifiers alone report nothing")
            << QStringList{"Control_L", "Alt_L", "Shift_R", "Super_L", "b"} << "B" << QStringList();
        QTest::newRow("Num Lock on")
            << QStringList{"Num_Lock", "ctrl+alt+a"} << "Ctrl+Alt+A" << QStringList{"Num_Lock"};
        QTest::newRow("Caps Lock on")
            << QStringList{"Caps_Lock", "ctrl+q"} << "Ctrl+Q" << QStringList{"Caps_Lock"};
    }
    void reportsEachCombinationOnce() {
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(QStringList, after);

        getChordThread listener;
        Reports reports(listener);
        QSignalSpy delivered(&listener, &getChordThread::trigger);
        listener.start();
        QTRY_VERIFY(listener.isListening());
        const auto restoreLocks = qScopeGuard([&] {
            if (!after.isEmpty())
                testSupport::pressKeys(after);
        });
        QVERIFY(testSupport::pressKeys(keys));
        QTRY_COMPARE(reports.count(), 1);
        QCOMPARE(reports.texts().first(), text);

        // Once the next read is pending the first one is over: still one report.
        QTRY_VERIFY(listener.isListening());
        QTest::qWait(200); // nothing to wait for: no second report may come
        QCOMPARE(reports.texts(), QStringList{text});
        QTRY_COMPARE(delivered.count(), 1);
        QCOMPARE(delivered.first().first().toString(), text);
        listener.stop();
        QVERIFY(listener.wait(5000));
    }

    // Keys pressed between two reads are not seen: the first report is being
    // handled (and the pause follows) with no read pending.
    void noReadWhileReporting() {
        getChordThread listener;
        Reports reports(listener);
        // Atomic because the slot sets it on the listener's thread. The exchange lets only the
        // first report press b; the report for c would otherwise press it again.
        std::atomic<bool> pressedDuringReport{false};
        connect(
            &listener, &getChordThread::trigger, &listener,
            [&] {
                if (!pressedDuringReport.exchange(true))
                    testSupport::pressKeys({"b"});
            },
            Qt::DirectConnection);
        listener.start();
        QTRY_VERIFY(listener.isListening());
        QVERIFY(testSupport::pressKeys({"a"}));
        QTRY_COMPARE(reports.count(), 1);
        // Reports was connected first, so its count can reach 1 while the second slot is still
        // pressing b. Waiting for the next read keeps c from being lost too.
        QTRY_VERIFY(listener.isListening());
        QVERIFY(testSupport::pressKeys({"c"}));
        QTRY_COMPARE(reports.count(), 2);
        QCOMPARE(reports.texts(), (QStringList{"A", "C"}));
        listener.stop();
        QVERIFY(listener.wait(5000));
    }

    // Nothing is grabbed: the program with the focus still gets the keys.
    void focusedProgramStillGetsKeys() {
        Display* other = XOpenDisplay(nullptr);
        QVERIFY(other);
        // Closing the connection also destroys the window. The focus goes back first, so later
        // tests do not depend on what the server does when a focused window vanishes.
        const auto closeOther = qScopeGuard([&] {
            XSetInputFocus(other, PointerRoot, RevertToPointerRoot, CurrentTime);
            XCloseDisplay(other);
        });
        const Window window =
            XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 50, 50, 0, 0, 0);
        XSelectInput(other, window, KeyPressMask);
        XMapWindow(other, window);
        // XSetInputFocus fails with BadMatch on a window that is not viewable, so the server must
        // have handled the map request first.
        XSync(other, False);
        XSetInputFocus(other, window, RevertToPointerRoot, CurrentTime);
        // The keys come from another client, and the server keeps no order between connections:
        // the focus must be in place before they are pressed.
        XSync(other, False);

        getChordThread listener;
        Reports reports(listener);
        listener.start();
        QTRY_VERIFY(listener.isListening());
        QVERIFY(testSupport::pressKeys({"ctrl+alt+f"}));
        QTRY_COMPARE(reports.texts(), QStringList{"Ctrl+Alt+F"});
        // Ctrl and Alt put KeyPress events of their own in the same queue, so the event for f is
        // told apart by its keycode.
        const KeyCode f = XKeysymToKeycode(other, XK_f);
        bool received = false;
        // The macro calls the lambda again at each poll. Each call drains the queue, so the result
        // is kept in received outside it.
        QTRY_VERIFY([&] {
            XEvent event;
            while (XCheckTypedWindowEvent(other, window, KeyPress, &event))
                received = received || event.xkey.keycode == f;
            return received;
        }());
    }

    void stopEndsListening_data() {
        QTest::addColumn<bool>("afterReport");
        QTest::newRow("blocked in the read") << false;
        QTest::newRow("after a report") << true;
    }
    void stopEndsListening() {
        QFETCH(bool, afterReport);
        getChordThread listener;
        Reports reports(listener);
        listener.start();
        QTRY_VERIFY(listener.isListening());
        if (afterReport) {
            QVERIFY(testSupport::pressKeys({"ctrl+alt+s"}));
            QTRY_COMPARE(reports.count(), 1);
        }
        const int before = reports.count();
        listener.stop();
        QVERIFY(listener.wait(5000));
        QVERIFY(!listener.isListening());
        QVERIFY(testSupport::pressKeys({"a", "ctrl+alt+a", "shift+F1", "F2", "ctrl+b"}));
        QTest::qWait(500); // nothing to wait for: a stopped listener reports nothing
        QCOMPARE(reports.count(), before);
    }

    // A stop must be remembered until the thread runs: run() then has to return by itself within
    // the wait.
    void stopBeforeStartNeverListens() {
        getChordThread listener;
        Reports reports(listener);
        listener.stop();
        listener.start();
        QVERIFY(listener.wait(5000));
        QCOMPARE(reports.count(), 0);
    }

    void destroyingReturns_data() {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("stopped listener") << true;
        QTest::newRow("listener still blocked in the read") << false;
    }
    void destroyingReturns() {
        QFETCH(bool, stopFirst);
        auto* listener = new getChordThread;
        int reports = 0;
        connect(listener, &getChordThread::trigger, this, [&] { ++reports; });
        listener->start();
        QTRY_VERIFY(listener->isListening());
        if (stopFirst)
            listener->stop();
        delete listener; // a hang here fails by the test's time limit
        QVERIFY(testSupport::pressKeys({"ctrl+alt+d"}));
        QTest::qWait(300); // nothing to wait for: a destroyed listener reports nothing
        QCOMPARE(reports, 0);
    }

    // The stop can reach the display server before the read has started
    // listening; the read must still end.
    void stopRacingTheReadStart() {
        for (int i = 0; i < 20; ++i) {
            keyboardHook::Listener hook;
            // Starts with a value, so an empty result later proves that read() returned nothing,
            // not that the assignment never ran.
            std::optional<QString> result = QStringLiteral("unset");
            std::thread reader([&] { result = hook.read(); });
            // Yielding in odd rounds varies whether the stop or the read comes first.
            if (i % 2)
                std::this_thread::yield();
            hook.stop();
            // The join also makes the reader's write to result visible here; there is no lock.
            reader.join();
            QVERIFY(!result);
            QVERIFY(!hook.read()); // every later read returns at once
        }
    }

    void onTriggeredWritesOneLine() {
        QTemporaryFile capture;
        QVERIFY(capture.open());
        // Text still buffered from before must go to the real output, not into the capture.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        dup2(capture.handle(), STDOUT_FILENO);
        on_triggered();
        // Flushed while the redirection holds; later, the buffered line would go to the real
        // output.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        // The duplicated descriptor shares its offset with the file, which now stands after the 10
        // bytes written.
        capture.seek(0);
        QCOMPARE(capture.readAll(), QByteArray("triggered\n"));
    }
};

namespace {
void noSetUp() {}
} // namespace

VELDRA_TEST_MAIN_WITH(KeyListenerTest, noSetUp)
#include "tst_keyListener.moc"
