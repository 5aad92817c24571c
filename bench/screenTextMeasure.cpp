#include "screenTextMeasure.h"

#include "engines/offlineEngine.h"
#include "engines/ppocrReader.h"
#include "engines/tesseractReader.h"
#include "layout/layoutText.h"
#include "screenTextCommand.h"
#include "screenTextPictures.h"
#include "textScore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <exception>

namespace screenTextMeasure {
namespace {

using screenTextPictures::Picture;

double megabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toDouble() / 1024;
    }
    return 0;
}

// Seconds of processor time of all threads and of the ended child processes:
// on a busy machine the wall clock says more about the neighbours than about
// the reader.
double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& v) {
        return double(v.tv_sec) + double(v.tv_usec) / 1e6;
    };
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9 + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

// What a reader gave: the text in 自动 and, for the offline readers, in 表格
// (the command's text is all it gives, for both).
struct Reading {
    QString text;
    QString table;
};

Reading readWith(const QString& reader, const Picture& p, const QImage& image) {
    if (reader == screenTextCommand::name) {
        const QString text = screenTextCommand::read(p);
        return {text, text};
    }
    try {
        LineList lines;
        if (reader == ids::labelOf(ids::Reader::ppocr)) {
            lines = offlineEngine::read(image, p.offlineLanguage);
            if (offlineEngine::prefersPpocr(p.offlineLanguage) &&
                offlineEngine::lastReader() != ids::Reader::ppocr)
                qFatal("PP-OCR did not read: %s", qUtf8Printable(offlineEngine::takeNotice()));
        } else {
            lines = offlineEngine::readWithTesseract(image, p.language);
        }
        return {layoutText::text(lines, ids::Layout::automatic),
                layoutText::text(lines, ids::Layout::table)};
    } catch (const std::exception& e) {
        // A refusal ("too small") is an empty answer here, as it is to the user.
        std::fprintf(stderr, "%s on %s: %s\n", qUtf8Printable(reader), qUtf8Printable(p.name),
                     e.what());
        return {};
    }
}

// Tables and dialogs: the truth's cells read exactly in 表格; code: the lines
// read with their indentation in 自动; nothing for other text.
textScore::Cells structure(const Reading& read, const QString& truth) {
    if (truth.contains(u'\t'))
        return textScore::cells(read.table, truth);
    if (truth.startsWith(u' ') || truth.contains(QStringLiteral("\n "))) {
        const textScore::Indents i = textScore::indentation(read.text, truth);
        return {i.right, i.lines};
    }
    return {};
}

} // namespace

int measure(const QString& reader, const QStringList& folders, bool quick,
            std::optional<ids::Language> chosen) {
    std::vector<Picture> set = screenTextPictures::load(folders, quick, chosen);
    if (set.empty()) {
        std::fprintf(stderr, "no pictures in %s\n", qUtf8Printable(folders.join(u' ')));
        return 1;
    }
    // Tesseract keeps one language loaded: read each language's pictures together.
    const auto language = [&reader](const Picture& p) {
        return reader == ids::labelOf(ids::Reader::ppocr) ? p.offlineLanguage : p.language;
    };
    std::stable_sort(set.begin(), set.end(),
                     [&](const Picture& a, const Picture& b) { return language(a) < language(b); });
    const double baseline = megabytes("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    if (reader == ids::labelOf(ids::Reader::ppocr))
        ppocrReader::load();
    else if (reader != screenTextCommand::name)
        tesseractReader::preload(set.front().language);
    const double load = double(clock.nsecsElapsed()) / 1e9;
    const double loaded = megabytes("VmRSS:");

    double seconds = 0, pixels = 0, processor = 0;
    int done = 0;
    std::optional<ids::Language> warm;
    for (const Picture& p : set) {
        if (warm != language(p)) { // what a running program has done before: its smallest picture
            const auto size = [&](const Picture& a) {
                return language(a) == language(p) ? QFileInfo(a.path).size() : LLONG_MAX;
            };
            const auto smallest =
                std::min_element(set.begin(), set.end(), [&](const Picture& a, const Picture& b) {
                    return size(a) < size(b);
                });
            readWith(reader, *smallest, QImage(smallest->path));
            warm = language(p);
        }
        const QImage image(p.path);
        const double processorStart = processorSeconds();
        clock.restart();
        const Reading reading = readWith(reader, p, image);
        const QString& read = reading.text;
        const double took = double(clock.nsecsElapsed()) / 1e9;
        const double tookProcessor = processorSeconds() - processorStart;
        processor += tookProcessor;
        const textScore::Score s = textScore::score(read, p.truth);
        const textScore::Cells c = structure(reading, p.truth);
        seconds += took;
        pixels += double(image.width()) * image.height();
        std::printf("PICTURE %s %s %dx%d %d %d %d %d %d %d %d %d %d %.3f %.3f\n",
                    qUtf8Printable(p.group), qUtf8Printable(p.name), image.width(), image.height(),
                    s.characterErrors, s.characters, s.wordErrors, s.words, s.glued, s.split,
                    c.exact, c.cells, read.trimmed().isEmpty() ? 1 : 0, took, tookProcessor);
        std::fflush(stdout);
        // Progress for whoever waits on a long run; the table goes to stdout.
        std::fprintf(stderr, "%s %d/%d %s %s %.2f s\n", qUtf8Printable(reader), ++done,
                     int(set.size()), qUtf8Printable(p.group), qUtf8Printable(p.name), took);
    }
    const double n = double(set.size());
    std::printf("SUMMARY %.3f %.3f %.0f %.0f %.0f %.0f %.0f %.3f\n", seconds / n, load, loaded,
                baseline, megabytes("VmRSS:"), megabytes("VmHWM:"), pixels / n, processor / n);
    return 0;
}

} // namespace screenTextMeasure
