// Key chord figures on the running X display: how long a pressed combination
// takes to be reported, how long a stop takes to end a listener blocked in its
// read, and how long registering and pressing the global chord take.
#include "chord/getChordThread.h"
#include "platform/globalChord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int rounds = 20;

// Owns one X connection for the whole bench. display stays null when the server cannot be reached,
// so main checks it before anything calls press.
struct Keyboard {
    Display* display = XOpenDisplay(nullptr);
    ~Keyboard() {
        if (display)
            XCloseDisplay(display);
    }
    // Ctrl+Alt+<key>, pressed and released; returns once the server has it.
    void press(KeySym key) {
        const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
        const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
        const KeyCode code = XKeysymToKeycode(display, key);
        // Modifiers go down before the key and come up after it, so the key is seen with both
        // held.
        for (KeyCode k : {ctrl, alt, code})
            XTestFakeKeyEvent(display, k, True, 0);
        for (KeyCode k : {code, alt, ctrl})
            XTestFakeKeyEvent(display, k, False, 0);
        XSync(display, False);
    }
};

void print(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    // Needs at least one value. With 20 rounds the median is element 10 of the sorted list, the
    // upper of the two middle ones.
    std::printf("%-46s median %7.3f ms   max %7.3f ms   (%zu rounds)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
}

// Keeps this thread's events running while it waits, so signals that depend on them can arrive.
// Gives up after 5 seconds, and false then means the flag was never set.
bool waitFor(const std::atomic<bool>& flag) {
    QElapsedTimer t;
    t.start();
    while (!flag && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return flag;
}

void listenerFigures(Keyboard& keyboard) {
    std::vector<double> report;
    std::vector<double> stop;
    for (int i = 0; i < rounds; ++i) {
        getChordThread listener;
        std::atomic<bool> reported{false};
        QElapsedTimer clock;
        qint64 at = 0;
        // The direct connection runs the lambda in the emitting thread, so the time is taken at
        // the signal itself and not when the main thread notices. at is written before the atomic
        // flag, so it is complete once waitFor sees the flag.
        QObject::connect(
            &listener, &getChordThread::trigger, &listener,
            [&] {
                at = clock.nsecsElapsed();
                reported = true;
            },
            Qt::DirectConnection);
        listener.start();
        // A press sent before the listener is ready could be missed, and the wait for it would run
        // into the time limit.
        while (!listener.isListening())
            QThread::usleep(200);
        clock.start();
        keyboard.press(XK_b);
        if (!waitFor(reported)) {
            std::printf("no report: is the RECORD extension missing?\n");
            return;
        }
        report.push_back(at / 1e6);
        // The second figure is about a listener that is listening, so wait for that state again
        // after the report before stopping it.
        while (!listener.isListening())
            QThread::usleep(200);
        // Covers both the stop request and the wait for the thread to end.
        clock.restart();
        listener.stop();
        listener.wait();
        stop.push_back(clock.nsecsElapsed() / 1e6);
    }
    print("listener: press to report", report);
    print("listener: stop while blocked to thread end", stop);
}

void globalChordFigures(Keyboard& keyboard) {
    std::vector<double> registering;
    std::vector<double> pressing;
    GlobalChord chord;
    std::atomic<bool> pressed{false};
    QObject::connect(&chord, &GlobalChord::pressed, [&] { pressed = true; });
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Even rounds take H and odd rounds G, so each call asks for a chord other than the
        // current one. From the second round on it also has an old chord to replace.
        const auto outcome =
            chord.setChord(i % 2 ? QStringLiteral("Ctrl+Alt+G") : QStringLiteral("Ctrl+Alt+H"));
        registering.push_back(clock.nsecsElapsed() / 1e6);
        if (outcome != GlobalChord::Outcome::registered) {
            std::printf("global chord not registered (outcome %d)\n", static_cast<int>(outcome));
            return;
        }
        // Without this reset the previous round's press would satisfy waitFor at once.
        pressed = false;
        clock.restart();
        keyboard.press(i % 2 ? XK_g : XK_h);
        if (!waitFor(pressed)) {
            std::printf("global chord press not seen\n");
            return;
        }
        // Read after waitFor returns, so unlike the listener figure it includes the event loop's
        // part.
        pressing.push_back(clock.nsecsElapsed() / 1e6);
    }
    print("global chord: register (4 grabs, release old)", registering);
    print("global chord: press to signal", pressing);
}

} // namespace

int main(int argc, char** argv) {
    // A missing display counts as nothing to measure and ends with 0; one that is named but cannot
    // be opened ends with 1.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("chordBench needs an X display (run it under xvfb-run)\n");
        return 0;
    }
    QApplication app(argc, argv);
    Keyboard keyboard;
    if (!keyboard.display) {
        std::printf("cannot open the X display\n");
        return 1;
    }
    listenerFigures(keyboard);
    globalChordFigures(keyboard);
    return 0;
}
