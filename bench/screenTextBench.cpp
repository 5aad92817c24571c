// "离线OCR" on screen text nobody on the team wrote (bench/screenText.py):
// character and word errors, glued and wrongly split words, seconds per
// picture with the model loaded, model load time and resident memory, for
// PP-OCR, Tesseract in this process and the `tesseract` command. Each reader
// runs in a process of its own, so that its memory is its own.
#include "engines/offlineEngine.h"
#include "engines/ppocrReader.h"
#include "engines/tesseractReader.h"
#include "textScore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const QString commandName = QStringLiteral("tesseract-command");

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

// Seconds of processor time of all threads: on a busy machine the wall clock
// says more about the neighbours than about the reader.
double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Picture {
    QString group; // zh, or kind/split of the English and mixed set (en/tune, code/report...)
    QString name;
    QString path;
    QString truth;
    // Tesseract's language: English alone for English pictures, as its users
    // would choose; PP-OCR reads everything as 中英, the window's default.
    QString language;
};

void addFolder(std::vector<Picture>& out, const QString& folder, const QString& split) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        QFile truth(dir.filePath(file.chopped(4) + QStringLiteral(".txt")));
        if (!truth.open(QIODevice::ReadOnly))
            continue;
        const QString kind = split.isEmpty() ? QStringLiteral("zh") : file.section(u'_', 0, 0);
        const bool english = kind == QStringLiteral("en") || kind == QStringLiteral("code");
        out.push_back({split.isEmpty() ? kind : kind + u'/' + split, file.chopped(4),
                       dir.filePath(file), QString::fromUtf8(truth.readAll()),
                       english ? QStringLiteral("英文") : QStringLiteral("中英")});
    }
}

// A folder of pictures, or one with tune/ and report/ halves.
std::vector<Picture> pictures(const QStringList& folders) {
    std::vector<Picture> out;
    for (const QString& folder : folders) {
        if (QDir(folder).exists(QStringLiteral("tune"))) {
            for (const QString& split : {QStringLiteral("tune"), QStringLiteral("report")})
                addFolder(out, QDir(folder).filePath(split), split);
        } else {
            addFolder(out, folder, QString());
        }
    }
    // Tesseract keeps one language loaded: read each language's pictures together.
    std::stable_sort(out.begin(), out.end(),
                     [](const Picture& a, const Picture& b) { return a.language < b.language; });
    return out;
}

QString readCommand(const Picture& p) {
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"), {p.path, QStringLiteral("-"), QStringLiteral("-l"),
                                                  tesseractReader::tesseractLanguages(p.language)});
    if (!tesseract.waitForFinished(120 * 1000) || tesseract.exitCode() != 0)
        qFatal("tesseract failed on %s", qUtf8Printable(p.path));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(tesseract.readAllStandardOutput()).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << tesseractReader::joinChinese(line.trimmed());
    return lines.join(u'\n');
}

QString readWith(const QString& reader, const Picture& p, const QImage& image) {
    if (reader == commandName)
        return readCommand(p);
    if (reader == offlineEngine::ppocrName) {
        const LineList lines = offlineEngine::read(image, QStringLiteral("中英"));
        if (offlineEngine::lastReader() != offlineEngine::ppocrName)
            qFatal("PP-OCR did not read: %s", qUtf8Printable(offlineEngine::takeNotice()));
        return joinLines(lines);
    }
    return joinLines(tesseractReader::ocrOffline(image, p.language));
}

// One reader: a line per picture, then a summary line, for the parent to show.
int measure(const QString& reader, const QStringList& folders) {
    const std::vector<Picture> set = pictures(folders);
    if (set.empty()) {
        std::fprintf(stderr, "no pictures in %s\n", qUtf8Printable(folders.join(u' ')));
        return 1;
    }
    const double baseline = megabytes("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    if (reader == offlineEngine::ppocrName)
        ppocrReader::load();
    else if (reader != commandName)
        tesseractReader::preload(set.front().language);
    const double load = double(clock.nsecsElapsed()) / 1e9;
    const double loaded = megabytes("VmRSS:");

    double seconds = 0, pixels = 0, processor = 0;
    QString warm;
    for (const Picture& p : set) {
        const QImage image(p.path);
        if (warm != p.language) { // what a running program has done before
            readWith(reader, p, image);
            warm = p.language;
        }
        const double processorStart = processorSeconds();
        clock.restart();
        const QString read = readWith(reader, p, image);
        const double took = double(clock.nsecsElapsed()) / 1e9;
        processor += processorSeconds() - processorStart;
        const textScore::Score s = textScore::score(read, p.truth);
        seconds += took;
        pixels += double(image.width()) * image.height();
        std::printf("PICTURE %s %s %dx%d %d %d %d %d %d %d %.3f\n", qUtf8Printable(p.group),
                    qUtf8Printable(p.name), image.width(), image.height(), s.characterErrors,
                    s.characters, s.wordErrors, s.words, s.glued, s.split, took);
    }
    const double n = double(set.size());
    std::printf("SUMMARY %.3f %.3f %.0f %.0f %.0f %.0f %.0f %.3f\n", seconds / n, load, loaded,
                baseline, megabytes("VmRSS:"), megabytes("VmHWM:"), pixels / n, processor / n);
    return 0;
}

struct Row {
    QString size;
    textScore::Score score;
    double seconds = 0;
};

// Figures of a group of pictures for one reader.
struct Total {
    textScore::Score score;
    double seconds = 0;
    int pictures = 0;
};

double percent(int part, int whole) {
    return whole ? 100.0 * part / whole : 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() >= 3 && args[0] == QStringLiteral("--reader"))
        return measure(args[1], args.mid(2));
    QStringList readers{offlineEngine::ppocrName, tesseractReader::engineName, commandName};
    if (args.size() >= 2 && args[0] == QStringLiteral("--readers")) {
        readers = args[1].split(u',');
        args = args.mid(2);
    }
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr,
                     "usage: screenTextBench [--readers PP-OCR,Tesseract,%s] "
                     "CHINESE_FOLDER [LATIN_FOLDER] (from bench/screenText.py)\n",
                     qUtf8Printable(commandName));
        return 2;
    }

    QMap<QString, QHash<QString, Row>> rows;     // "group name" -> reader -> figures
    QMap<QString, QHash<QString, Total>> totals; // group -> reader -> figures
    QHash<QString, QStringList> summary;
    for (const QString& reader : readers) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--reader"), reader} + args);
        if (!child.waitForFinished(3600 * 1000) || child.exitCode() != 0) {
            std::fprintf(stderr, "%s failed\n", qUtf8Printable(reader));
            return 1;
        }
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n')) {
            const QStringList f = line.split(u' ');
            if (f.value(0) == QStringLiteral("PICTURE") && f.size() == 11) {
                Row& r = rows[f[1] + u' ' + f[2]][reader];
                r.size = f[3];
                r.score = {f[4].toInt(), f[5].toInt(), f[6].toInt(),
                           f[7].toInt(), f[8].toInt(), f[9].toInt()};
                r.seconds = f[10].toDouble();
                Total& t = totals[f[1]][reader];
                t.score += r.score;
                t.seconds += r.seconds;
                ++t.pictures;
            } else if (f.value(0) == QStringLiteral("SUMMARY") && f.size() == 9) {
                summary[reader] = f.mid(1);
            }
        }
    }

    std::printf("%-58s %9s", "picture: CER %, WER % and seconds per reader", "size");
    for (const QString& reader : readers)
        std::printf(" %22s", qUtf8Printable(reader));
    std::printf("\n");
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        std::printf("%-58s %9s", qUtf8Printable(it.key()),
                    qUtf8Printable(it.value().cbegin()->size));
        for (const QString& reader : readers) {
            const Row r = it.value().value(reader);
            std::printf(" %6.1f %6.1f %8.3f", percent(r.score.characterErrors, r.score.characters),
                        percent(r.score.wordErrors, r.score.words), r.seconds);
        }
        std::printf("\n");
    }

    std::printf("\nper group (en: man pages and interface texts, code: C headers, mixed: Chinese "
                "with Latin words;\ntune: for choosing thresholds, report: held out, its "
                "sources never in tune)\n");
    std::printf("%-13s %-18s %5s %7s %7s %8s %8s %7s\n", "group", "reader", "pics", "CER %",
                "WER %", "glued %", "split %", "s/pic");
    for (auto it = totals.cbegin(); it != totals.cend(); ++it) {
        for (const QString& reader : readers) {
            const Total t = it.value().value(reader);
            const textScore::Score& s = t.score;
            std::printf("%-13s %-18s %5d %7.2f %7.2f %8.2f %8.2f %7.3f\n", qUtf8Printable(it.key()),
                        qUtf8Printable(reader), t.pictures,
                        percent(s.characterErrors, s.characters), percent(s.wordErrors, s.words),
                        percent(s.glued, s.words), percent(s.split, s.words),
                        t.pictures ? t.seconds / t.pictures : 0);
        }
    }

    std::printf("\n%-34s", "all pictures");
    for (const QString& reader : readers)
        std::printf(" %18s", qUtf8Printable(reader));
    std::printf("\n");
    const auto row = [&](const char* what, int index, const char* format) {
        std::printf("%-34s", what);
        for (const QString& reader : readers)
            std::printf(format, summary[reader].value(index).toDouble());
        std::printf("\n");
    };
    row("seconds per picture, model loaded", 0, " %18.3f");
    row("processor seconds per picture", 7, " %18.3f");
    row("model load (s)", 1, " %18.3f");
    row("RSS before loading (MB)", 3, " %18.0f");
    row("RSS with the model loaded (MB)", 2, " %18.0f");
    row("RSS after the set (MB)", 4, " %18.0f");
    row("peak RSS (MB)", 5, " %18.0f");
    std::printf(
        "\n%.0f pixels per picture on average. CER: edit distance over the truth's length, white "
        "space\nignored; WER: the same over words split on white space; glued: the truth's word "
        "boundaries\nread as no space, split: spaces read inside a word, both per 100 words. "
        "Full-width and\nhalf-width forms are equal. PP-OCR reads as 中英; Tesseract, in process "
        "and as a command,\nwith eng alone on en and code pictures and eng+chi_sim on the others. "
        "Times: one recognition\nper picture after a warm-up; the command's include its start "
        "and its model load.\n",
        summary[readers[0]].value(6).toDouble());
    return 0;
}
