// PP-OCR on pictures from a screen region to 16000 x 3000: lines read, seconds
// (the first recognition of each picture comes after the reader was idle and
// gave its memory back), where the time went, resident memory right after the
// recognitions, once the reader has been idle, and its peak while reading (the
// window's figure is this plus its widgets).
// Usage: ppocrLargeBench [RUNS [PICTURES]]   (RUNS recognitions per picture,
// default 3; only the first PICTURES pictures, default all)
#include "engines/heapRelease.h"
#include "engines/ppocrReader.h"
#include "tests/support/textPicture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Draws pictures of growing size, has PP-OCR read each one several times and prints a row of times
// and memory figures per picture. The model is loaded once, before the loop, and without it the
// bench ends with a message and exit code 0. For each picture the order matters: draw, start a new
// memory peak, read, note the resident memory, then sleep past the idle time. That sleep also
// gives the next picture's first reading its idle start.
double megabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:   204800 kB" loses the field name, keeps its first word and gives
    // 204800 / 1024 = 200. A field that is not found gives 0, as does an unreadable file.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Starts a new peak (VmHWM) from the current resident size.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // If the file cannot be opened, the old peak stays, and the figure then covers earlier
    // pictures too.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Case {
    const char* name;
    QSize size;
    int pixelSize;
    int lines;
    int words; // per line
};

QImage render(const Case& c) {
    QImage picture(c.size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(testSupport::latinFont);
    font.setPixelSize(c.pixelSize);
    painter.setFont(font);
    const QStringList words = QStringLiteral("files grows longer than the screen and every entry "
                                             "shows its name date owner size and kind")
                                  .split(u' ');
    // Rows share the height but stay at least one and a half font sizes apart. Full HD: max(14 * 3
    // / 2, 1040 / 40) = max(21, 26) = 26 pixels.
    const int spacing = std::max(c.pixelSize * 3 / 2, (c.size.height() - 40) / c.lines);
    for (int row = 0; row < c.lines; ++row) {
        QStringList line{QString::number(row)};
        // The steps of 5 and 3 through the 17 words vary the rows without randomness, so each run
        // draws the same text: row 1 begins "1 screen entry name".
        for (int k = 0; k < c.words; ++k)
            line << words[(row * 5 + k * 3) % words.size()];
        // On wide pictures the rows start at scattered places: at width 16000, row 1 starts at
        // 3720 and row 4 at 14800 % 13500 + 20 = 1320.
        const int x = c.size.width() > 4000 ? (row * 3700) % (c.size.width() - 2500) + 20 : 20;
        painter.drawText(x, 20 + c.pixelSize + row * spacing, line.join(u' '));
    }
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const Case cases[] = {
        {"region 500x250", {500, 250}, 14, 8, 5},
        {"full HD", {1920, 1080}, 14, 40, 25},
        {"4K", {3840, 2160}, 16, 60, 40},
        {"three screens 5760x1080", {5760, 1080}, 16, 40, 90},
        {"16000x3000", {16000, 3000}, 28, 60, 14},
    };

    const double start = megabytes("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    try {
        ppocrReader::load();
    } catch (const ppocrReader::Unavailable& e) {
        std::printf("PP-OCR unavailable: %s\n", qUtf8Printable(e.message()));
        return 0;
    }
    std::printf("model load %.3f s, RSS %.0f -> %.0f MB\n\n", double(clock.nsecsElapsed()) / 1e9,
                start, megabytes("VmRSS:"));
    std::printf("%-26s %6s %8s %8s %8s %8s %8s %7s %9s %9s %9s\n", "picture", "lines", "s first",
                "s (med)", "detect", "read", "reread", "boxes", "RSS after", "RSS idle",
                "peak RSS");
    // The clamp keeps at least one picture and at most the whole table, so 0 or text that is no
    // number gives 1.
    const int count =
        argc > 2 ? std::clamp(atoi(argv[2]), 1, int(std::size(cases))) : int(std::size(cases));
    for (const Case& c : std::vector<Case>(cases, cases + count)) {
        const QImage picture = render(c);
        std::vector<double> seconds;
        int lines = 0;
        ppocrReader::Timing timing;
        // After drawing, so that the peak starts from a resident size that already holds the
        // picture.
        resetPeak();
        for (int i = 0; i < runs; ++i) {
            clock.restart();
            lines = int(ppocrReader::read(picture).size());
            seconds.push_back(double(clock.nsecsElapsed()) / 1e9);
            // Overwritten by each run, so the detect and read columns belong to the last run, not
            // to the median one.
            timing = ppocrReader::lastTiming();
        }
        const double first = seconds.front();
        const double after = megabytes("VmRSS:");
        // The sort leaves out the first element, which is the reading after the idle time and has
        // its own column.
        std::sort(seconds.begin() + 1, seconds.end());
        // With 4 runs this is index 2, the middle of the three later ones; with 3 runs it is the
        // slower of two. A single run has no later one and repeats the first.
        const double later = runs > 1 ? seconds[1 + (seconds.size() - 1) / 2] : first;
        // Half a second more than the idle time, so that the idle figure is taken after the reader
        // has had time to give memory back.
        std::this_thread::sleep_for(std::chrono::milliseconds(heapRelease::idleMs + 500));
        std::printf("%-26s %3d/%-2d %8.3f %8.3f %8.3f %8.3f %8d %7d %6.0f MB %6.0f MB %6.0f MB\n",
                    c.name, lines, c.lines, first, later, double(timing.detect) / 1e9,
                    double(timing.recognise) / 1e9, timing.reread, timing.lines, after,
                    megabytes("VmRSS:"), megabytes("VmHWM:"));
    }
    std::printf("\nlines: rows read / rows drawn (rows of one picture may join); detect, read: "
                "seconds of the last run;\ns (med): median of the runs after the first; reread: "
                "lines read again for their word spaces; the "
                "window adds its widgets to the RSS.\n");
    return 0;
}
