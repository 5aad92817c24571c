// The screenshot portal's own time per picture: one request after another,
// timed from the call to the decoded picture. Run inside a Wayland session
// with xdg-desktop-portal (bench/waylandBench.sh starts a headless one).
#include "platform/screenSource.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>

#include <algorithm>
#include <vector>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(1);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QRect bounds;
    for (QScreen* screen : QGuiApplication::screens())
        bounds |= screen->geometry();
    const auto source = screenSource::makePortalSource();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        // One answer at a time, waited for here: a benchmark, not the program.
        screenSource::Shot shot;
        bool answered = false;
        QEventLoop wait;
        source->grab(bounds, [&](const screenSource::Shot& got) {
            shot = got;
            answered = true;
            wait.quit();
        });
        if (!answered)
            wait.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (shot.picture.isNull()) {
            out << "run " << i << ": no picture: " << shot.error << "\n";
            return 1;
        }
        if (i == 0)
            out << "picture " << shot.picture.width() << "x" << shot.picture.height()
                << ", first request (may start the portal) " << ms << " ms\n";
        else
            times.push_back(ms);
    }
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    out << "portal picture: min " << times.front() << " ms, median " << times[times.size() / 2]
        << " ms, max " << times.back() << " ms (" << times.size() << " requests)\n";
    return 0;
}
