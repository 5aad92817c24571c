// The program itself, started as `veldra --clipboard` against a hung service:
// closing its window during the call ends the call and the program, with exit
// status 0.
#include "tests/fakes/fakeBaidu.h"
#include "tests/support/testMain.h"

#include <QClipboard>
#include <QProcess>

#include <X11/Xlib.h>

namespace {

void noSetUp() {}

// The program's visible top-level windows, found by its process id.
QList<Window> windowsOf(qint64 pid) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(10000);
    QList<Window> windows;
    for (const QByteArray& line : search.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            windows << Window(line.trimmed().toULong());
    return windows;
}

// What a window manager sends when the user clicks the close button.
void askToClose(Window window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

} // namespace

class CloseDuringCallTest : public QObject {
    Q_OBJECT

private slots:
    void closingEndsTheCallAndTheProgram() {
        testSupport::FakeBaidu baidu;
        baidu.hangRecognitions();
        baidu.useInDeployment(); // the program inherits the settings
        QImage picture(200, 60, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QGuiApplication::clipboard()->setImage(picture); // served by this process

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VELDRA_BIN_DIR "/veldra"), {QStringLiteral("--clipboard")});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(baidu.recognitions().size() == 1, 30000);
        QList<Window> windows;
        QTRY_VERIFY_WITH_TIMEOUT(!(windows = windowsOf(program.processId())).isEmpty(), 10000);
        for (const Window window : windows)
            askToClose(window);

        const bool ended = program.waitForFinished(20000);
        if (!ended)
            program.kill();
        QVERIFY2(ended, "the program did not end after its window was closed");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(baidu.recognitions().size(), 1);
    }
};

VELDRA_TEST_MAIN_WITH(CloseDuringCallTest, noSetUp)
#include "tst_closeDuringCall.moc"
