// Runs the capture dialog through a launcher, as the program does, while
// xdotool plays the user's input; then writes what the clipboard holds.
//
//   captureDriver --out FILE [--input "XDOTOOL ARGS"] [--runs N]
//                 [--launcher recognizer|cut] [--preset] [--pattern]
//                 [--escape-on-show] [--main-window]
//                 [--launcher direct] [--input-program PROGRAM]
//   captureDriver --save-screenshot
//   captureDriver --out FILE --regrab X,Y,WIDTH,HEIGHT
//
// --pattern paints capturePattern on the root window first; --preset puts a
// known picture on the clipboard first; --escape-on-show cancels each dialog
// as soon as it shows, before its input grabs are done; --main-window first
// shows and focuses a window, as the program has, which must keep the focus.
// --pattern-window makes the main window paint capturePattern.
// --input-program runs PROGRAM instead of xdotool with the --input words
// (a script through sh, for input that xdotool cannot reach). The direct launcher calls ShowDlg as
// the launchers do and prints "ShowDlg N" with its result; the recognizer's
// launcher prints "problem: REASON" when the dialog could not run. Every message box is recorded,
// closed and printed as "box: TITLE | TEXT" with its lines joined by " / ".
// --regrab takes that rectangle again as 重新识别上次区域 does, through the
// session's screen source, without the dialog, and writes it to FILE (or
// prints "regrab: REASON").
// --save-screenshot only saves a picture as the temporary screenshot, prints
// its path and exits. Afterwards the event
// loop runs on for a while, so anything the unloaded library left behind
// gets its chance to crash. With several runs, each run must
// leave the library unloaded and no descriptor open. Exit status 0 when all
// went through; the clipboard's picture (or none) goes to FILE.
#include "platform/libraryLoader.h"
#include "platform/screenSource.h"
#include "recognizer/captureLauncher.h"
#include "recognizer/cut.h"
#include "recognizer/lastRegion.h"
#include "recognizer/screenshot.h"
#include "tests/capture/objectCensus.h"
#include "tests/capture/pattern.h"
#include "tests/support/messageBoxWatcher.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress // clashes with QEvent::KeyPress

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

void paintRootPattern(bool on) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    if (on) {
        const int width = DisplayWidth(display, screen);
        const int height = DisplayHeight(display, screen);
        std::vector<quint32> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = capturePattern::at(x, y) & 0xffffff;
        XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.data()), unsigned(width),
                                     unsigned(height), 32, 0);
        const Pixmap pixmap = XCreatePixmap(display, root, unsigned(width), unsigned(height), 24);
        const GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        image->data = nullptr; // owned by the vector
        XDestroyImage(image);
        XFreeGC(display, gc);
        XSetWindowBackgroundPixmap(display, root, pixmap);
        XFreePixmap(display, pixmap);
    } else {
        XSetWindowBackground(display, root, BlackPixel(display, screen));
    }
    XClearWindow(display, root);
    XSync(display, False);
    XCloseDisplay(display);
}

int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).count());
}

bool isLoaded(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

// Starts xdotool once an overlay is up and holds the keyboard.
class InputPlayer : public QObject {
public:
    InputPlayer(const QString& program, const QString& script, bool escapeOnShow)
        : m_program(program)
        , m_script(script)
        , m_escapeOnShow(escapeOnShow) {
        connect(&m_poll, &QTimer::timeout, this, &InputPlayer::poll);
    }
    void arm() {
        if (!m_script.isEmpty() || m_escapeOnShow)
            m_poll.start(m_escapeOnShow ? 0 : 10);
    }
    void finish() {
        m_poll.stop();
        if (m_xdotool.state() != QProcess::NotRunning)
            m_xdotool.waitForFinished(10000);
    }

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (m_escapeOnShow && w->objectName() == QLatin1String("captureOverlay") &&
                w->isVisible()) {
                m_poll.stop();
                QCoreApplication::postEvent(
                    w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                return;
            }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("captureOverlay") && w->isVisible() &&
                w->property("inputReady").toBool()) {
                m_poll.stop();
                m_xdotool.setProcessChannelMode(QProcess::ForwardedChannels);
                m_xdotool.start(m_program, m_script.split(QLatin1Char(' '), Qt::SkipEmptyParts));
                return;
            }
    }

    QString m_program;
    QString m_script;
    bool m_escapeOnShow;
    QTimer m_poll;
    QProcess m_xdotool;
};

// The main window, painting capturePattern at its device pixels if asked.
class PatternWindow : public QWidget {
public:
    explicit PatternWindow(bool pattern)
        : m_pattern(pattern) {}

    // Paints made while the window covered its whole screen.
    int fullScreenPaints() const { return m_fullScreenPaints; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_pattern)
            return;
        const qreal ratio = devicePixelRatioF();
        const QSize size = this->size() * ratio;
        QImage picture = capturePattern::picture(size);
        picture.setDevicePixelRatio(ratio);
        QPainter(this).drawImage(0, 0, picture);
        if (screen() && this->size() == screen()->geometry().size())
            ++m_fullScreenPaints;
    }

private:
    bool m_pattern;
    int m_fullScreenPaints = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("file"),
                                       QStringLiteral("file"));
    const QCommandLineOption inputOption(QStringLiteral("input"), QStringLiteral("xdotool"),
                                         QStringLiteral("args"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("runs"),
                                        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption launcherOption(QStringLiteral("launcher"), QStringLiteral("which"),
                                            QStringLiteral("name"), QStringLiteral("recognizer"));
    const QCommandLineOption presetOption(QStringLiteral("preset"), QStringLiteral("preset"));
    const QCommandLineOption patternOption(QStringLiteral("pattern"), QStringLiteral("pattern"));
    const QCommandLineOption escapeOption(QStringLiteral("escape-on-show"),
                                          QStringLiteral("escape"));
    const QCommandLineOption windowOption(QStringLiteral("main-window"), QStringLiteral("window"));
    const QCommandLineOption programOption(QStringLiteral("input-program"),
                                           QStringLiteral("program"), QStringLiteral("program"),
                                           QStringLiteral("xdotool"));
    const QCommandLineOption patternWindowOption(QStringLiteral("pattern-window"),
                                                 QStringLiteral("pattern window"));
    const QCommandLineOption saveOption(QStringLiteral("save-screenshot"), QStringLiteral("save"));
    const QCommandLineOption regrabOption(QStringLiteral("regrab"), QStringLiteral("rectangle"),
                                          QStringLiteral("x,y,w,h"));
    parser.addOptions({outOption, inputOption, runsOption, launcherOption, presetOption,
                       patternOption, escapeOption, windowOption, saveOption, regrabOption,
                       programOption, patternWindowOption});
    parser.process(app);
    if (parser.isSet(regrabOption)) {
        const std::optional<QRect> region =
            recognizer::parseRegion(parser.value(regrabOption).toLatin1());
        if (!region)
            return 2;
        const auto source = screenSource::forSession();
        std::optional<recognizer::RegionShot> shot;
        recognizer::grabRegion(*source, *region,
                               [&](const recognizer::RegionShot& taken) { shot = taken; });
        if (!QTest::qWaitFor([&] { return shot.has_value(); }, 60000))
            return 3;
        if (shot->picture.isNull())
            QTextStream(stdout) << "regrab: " << shot->error << Qt::endl;
        else if (!shot->picture.save(parser.value(outOption), "PNG"))
            return 2;
        return 0;
    }
    if (parser.isSet(saveOption)) {
        recognizer::saveScreenshot(QImage(20, 20, QImage::Format_RGB32));
        QTextStream(stdout) << recognizer::screenshotPath() << '\n';
        return 0;
    }

    // Whatever happens, never hang the test that started us.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(120));
        std::fputs("driver: watchdog fired\n", stderr);
        _exit(3);
    }).detach();

    QTextStream err(stderr);
    if (parser.isSet(patternOption))
        paintRootPattern(true);
    if (parser.isSet(presetOption)) {
        QImage preset(40, 30, QImage::Format_RGB32);
        preset.fill(qRgb(200, 10, 20));
        QGuiApplication::clipboard()->setImage(preset);
    }

    // Out of the way of the regions the tests select; or, with
    // --pattern-window, painting the pattern itself, for a compositor to
    // show it full screen.
    PatternWindow mainWindow(parser.isSet(patternWindowOption));
    if (parser.isSet(windowOption)) {
        mainWindow.setWindowTitle(QStringLiteral("captureDriver main window"));
        mainWindow.setGeometry(1500, 760, 300, 200);
        mainWindow.show();
        mainWindow.activateWindow();
        if (!QTest::qWaitForWindowActive(&mainWindow)) {
            err << "the main window never became active\n";
            return 4;
        }
        // Painted full screen and shown by the compositor before the picture
        // is taken: Qt paints again only once the compositor has said it
        // showed the frame before (Wayland's frame callback).
        if (parser.isSet(patternWindowOption)) {
            const bool shown =
                QTest::qWaitFor([&] { return mainWindow.fullScreenPaints() >= 1; }, 20000) &&
                (mainWindow.update(),
                 QTest::qWaitFor([&] { return mainWindow.fullScreenPaints() >= 2; }, 20000));
            if (!shown) {
                err << "the compositor never showed the main window full screen\n";
                return 4;
            }
        }
    }

    testSupport::MessageBoxWatcher boxes;
    const bool useCut = parser.value(launcherOption) == QLatin1String("cut");
    const bool direct = parser.value(launcherOption) == QLatin1String("direct");
    const QString library =
        QDir(QCoreApplication::applicationDirPath()).filePath(libraryLoader::fileName("capture"));
    InputPlayer player(parser.value(programOption), parser.value(inputOption),
                       parser.isSet(escapeOption));
    const int runs = parser.value(runsOption).toInt();
    int status = 0;
    int descriptors = -1;
    ObjectCensus census;
    for (int run = 0; run < runs && status == 0; ++run) {
        player.arm();
        census.record(true);
        if (direct) {
            const std::optional<int> outcome =
                libraryLoader::callExport(QStringLiteral("capture"), "ShowDlg");
            QTextStream(stdout) << "ShowDlg " << (outcome ? *outcome : -2) << Qt::endl;
        } else if (useCut)
            cut::capture();
        else if (recognizer::capture() == recognizer::CaptureOutcome::unavailable)
            QTextStream(stdout) << "problem: " << recognizer::captureProblem() << Qt::endl;
        census.record(false);
        player.finish();
        app.processEvents();
        // A Wayland compositor hands the focus back in its own time.
        const auto focused = [&] {
            return QGuiApplication::focusWindow() == mainWindow.windowHandle();
        };
        if (mainWindow.isVisible() && !focused() && !QTest::qWaitFor(focused, 5000)) {
            err << "run " << run << ": the main window lost the focus\n";
            status = 1;
        }
        if (isLoaded(library)) {
            err << "run " << run << ": library still loaded\n";
            status = 1;
        }
        const std::size_t alive = census.alive(QGuiApplication::clipboard()->mimeData());
        if (run > 0 && alive > 0) {
            err << "run " << run << ": " << alive
                << " objects made during the capture are still alive\n";
            status = 1;
        }
        // The first run may open what Qt keeps for the whole process.
        const int now = openDescriptors();
        if (run == 1)
            descriptors = now;
        else if (run > 1 && now != descriptors) {
            err << "run " << run << ": " << now << " descriptors open, " << descriptors
                << " after run 1\n";
            status = 1;
        }
    }

    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();

    for (const testSupport::MessageBoxWatcher::Box& box : boxes.boxes())
        QTextStream(stdout) << "box: " << box.title << " | "
                            << QString(box.text).replace(QLatin1Char('\n'), QLatin1String(" / "))
                            << Qt::endl;

    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull())
        QFile::remove(parser.value(outOption));
    else if (!picture.save(parser.value(outOption), "PNG"))
        status = 2;
    if (parser.isSet(patternOption))
        paintRootPattern(false);
    return status;
}
