// Time from calling ShowDlg to the capture overlay being on screen, as the
// program calls it: the library is loaded from the program's folder and
// released after each run. Run on a 1920 x 1080 X display (Xvfb is fine).
#include "platform/libraryLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// Notes when the overlay's window is first exposed and when its first frame
// has been painted, then cancels the dialog.
class OverlayWatch : public QObject {
public:
    void start() {
        m_clock.start();
        m_exposedMs = m_paintedMs = -1;
    }
    double exposedMs() const { return m_exposedMs; }
    double paintedMs() const { return m_paintedMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && m_exposedMs < 0) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed())
                m_exposedMs = m_clock.nsecsElapsed() / 1e6;
        } else if (event->type() == QEvent::Paint && m_paintedMs < 0) {
            auto* overlay = qobject_cast<QWidget*>(watched);
            if (overlay && overlay->objectName() == QLatin1String("captureOverlay")) {
                m_paintedMs = 0; // claimed; stamped once the frame is done
                QTimer::singleShot(0, this, [this, overlay] {
                    m_paintedMs = m_clock.nsecsElapsed() / 1e6;
                    QCoreApplication::postEvent(
                        overlay, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                });
            }
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    double m_exposedMs = -1;
    double m_paintedMs = -1;
};

void report(QTextStream& out, const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    out << what << ": min " << values.front() << " ms, median " << values[values.size() / 2]
        << " ms, max " << values.back() << " ms\n";
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(1);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    out << "screen " << screen.width() << "x" << screen.height() << ", dpr "
        << QGuiApplication::primaryScreen()->devicePixelRatio() << ", " << runs << " runs\n";

    OverlayWatch watch;
    app.installEventFilter(&watch);
    std::vector<double> exposed, painted;
    for (int i = 0; i < runs; ++i) {
        libraryLoader::Handle library = libraryLoader::load(QStringLiteral("capture"));
        auto showDlg = reinterpret_cast<int (*)()>(libraryLoader::symbol(library, "ShowDlg"));
        if (!showDlg) {
            out << "cannot load the capture library: " << libraryLoader::lastError() << "\n";
            return 1;
        }
        watch.start();
        showDlg();
        libraryLoader::release(library);
        if (watch.exposedMs() < 0 || watch.paintedMs() <= 0) {
            out << "run " << i << ": the overlay never showed\n";
            return 1;
        }
        exposed.push_back(watch.exposedMs());
        painted.push_back(watch.paintedMs());
    }
    report(out, "ShowDlg -> overlay exposed    ", exposed);
    report(out, "ShowDlg -> first frame painted", painted);
    return 0;
}
