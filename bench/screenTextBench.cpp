// "离线OCR" on screen text nobody on the team wrote (bench/screenText.py):
// one table, a row per case, with character and word errors and seconds per
// picture for PP-OCR, Tesseract in this process and the `tesseract` command
// (the whole process on the same file). Layout cases add the share of table
// cells read exactly; every case counts the empty answers. Each reader runs in
// a process of its own, so that its memory is its own.
//
// Run it through scripts/bench.sh, which builds the pictures once into a
// cache folder outside the repository:
//   bash scripts/bench.sh --screen-text          # every picture, ~15 min on 2 quiet cores
//   bash scripts/bench.sh --screen-text --quick  # one picture per case up to 2 Mpx, a few minutes
// or by hand: screenTextBench [--quick] [--pictures] [--readers A,B] [--language ID] FOLDER...
// (--language: what today's Chinese and mixed sets are read as, 中英 unless
// told, e.g. auto for 自动; the English pictures stay 英文 for Tesseract)
// with the folders bench/screenText.py builds (plain, --latin and --cases).
#include "engines/offlineEngine.h"
#include "engines/ppocrReader.h"
#include "engines/tesseractReader.h"
#include "layout/layoutText.h"
#include "textScore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>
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

struct Picture {
    QString group; // zh, kind/split of the English and mixed set (en/tune...), or a case
    QString name;
    QString path;
    QString truth;
    // Tesseract's language: English alone for English pictures, as its users
    // would choose, each other language its own.
    ids::Language language = ids::Language::zhEn;
    int section = 0; // which folder it came from
    // What 离线OCR reads it as: 中英, the window's default, unless the case
    // names the language.
    ids::Language offlineLanguage = ids::Language::zhEn;
    // The `tesseract` command's -l when not the language's own (vertical models).
    QString commandLanguages;
    bool fromLanguages = false; // of the languages' set (its cases name 离线OCR's language)
};

// A case's language code (cases.txt) as a recognition language: "zh" is 中英.
ids::Language languageOf(const QString& code) {
    static const QHash<QString, ids::Language> languages{
        {QStringLiteral("en"), ids::Language::en},
        {QStringLiteral("zh"), ids::Language::zhEn},
        {QStringLiteral("zh_CN"), ids::Language::zh},
        {QStringLiteral("zh_TW"), ids::Language::zhHant},
        {QStringLiteral("ja"), ids::Language::ja},
        {QStringLiteral("ko"), ids::Language::ko},
        {QStringLiteral("fr"), ids::Language::fr},
        {QStringLiteral("de"), ids::Language::de},
        {QStringLiteral("it"), ids::Language::it},
        {QStringLiteral("es"), ids::Language::es},
        {QStringLiteral("pt"), ids::Language::pt},
        {QStringLiteral("ru"), ids::Language::ru},
    };
    return languages.value(code, ids::Language::zhEn);
}

void addFolder(std::vector<Picture>& out, const QString& folder, int section,
               const std::function<void(Picture&)>& name) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        QFile truth(dir.filePath(file.chopped(4) + QStringLiteral(".txt")));
        if (!truth.open(QIODevice::ReadOnly))
            continue;
        Picture p;
        p.name = file.chopped(4);
        p.path = dir.filePath(file);
        p.truth = QString::fromUtf8(truth.readAll());
        p.section = section;
        name(p);
        out.push_back(p);
    }
}

// The pictures of each folder in the order shown: a plain folder (the Chinese
// set), one with tune/ and report/ halves (the English and mixed set), or one
// with cases.txt (the hard cases and layouts, or the languages). With `quick`, the first
// picture of each group, and none of the dense page, its scan and the 4K screen, which
// take most of a full run's time.
// The language --language names, for today's sets.
std::optional<ids::Language> chosenLanguage;

std::vector<Picture> pictures(const QStringList& folders, bool quick) {
    std::vector<Picture> out;
    for (int section = 0; section < folders.size(); ++section) {
        const QDir folder(folders[section]);
        QFile cases(folder.filePath(QStringLiteral("cases.txt")));
        if (cases.open(QIODevice::ReadOnly)) {
            for (const QString& line : QString::fromUtf8(cases.readAll()).split(u'\n')) {
                const QStringList f = line.split(u'\t');
                if (f.size() < 2)
                    continue;
                // Languages' cases: folder, language, what, 离线OCR's language
                // and the command's -l; one folder may be read as two cases.
                const ids::Language offline = f.size() > 3 ? languageOf(f[3]) : ids::Language::zhEn;
                addFolder(out, folder.filePath(f[0]), section, [&](Picture& p) {
                    p.language = languageOf(f[1]);
                    p.offlineLanguage = offline;
                    p.commandLanguages = f.value(4);
                    p.fromLanguages = f.size() > 3;
                    p.group = f[0];
                    if (f.size() > 3 && offline != p.language)
                        p.group += QStringLiteral("@") + f[3];
                });
            }
        } else if (folder.exists(QStringLiteral("tune"))) {
            for (const QString& split : {QStringLiteral("tune"), QStringLiteral("report")})
                addFolder(out, folder.filePath(split), section, [&](Picture& p) {
                    const QString kind = p.name.section(u'_', 0, 0);
                    p.group = kind + u'/' + split;
                    p.offlineLanguage = chosenLanguage.value_or(p.offlineLanguage);
                    if (kind == QStringLiteral("en") || kind == QStringLiteral("code"))
                        p.language = ids::Language::en;
                    else
                        p.language = chosenLanguage.value_or(p.language);
                });
        } else {
            addFolder(out, folder.path(), section, [](Picture& p) {
                p.group = QStringLiteral("zh");
                p.offlineLanguage = chosenLanguage.value_or(p.offlineLanguage);
                p.language = chosenLanguage.value_or(p.language);
            });
        }
    }
    // Groups in the order they first appear.
    std::vector<Picture> ordered;
    QStringList groups;
    for (const Picture& p : out)
        if (!groups.contains(p.group))
            groups << p.group;
    for (const QString& group : groups)
        for (const Picture& p : out)
            if (p.group == group) {
                const QSize size = QImageReader(p.path).size();
                if (quick && size.width() * size.height() > 2'000'000)
                    break;
                ordered.push_back(p);
                if (quick)
                    break;
            }
    return ordered;
}

QString readCommand(const Picture& p) {
    QProcess tesseract;
    const QString languages = p.commandLanguages.isEmpty()
                                  ? tesseractReader::tesseractLanguages(p.language)
                                  : p.commandLanguages;
    tesseract.start(QStringLiteral("tesseract"),
                    {p.path, QStringLiteral("-"), QStringLiteral("-l"), languages});
    if (!tesseract.waitForFinished(300 * 1000) || tesseract.exitCode() != 0) {
        std::fprintf(stderr, "tesseract failed on %s\n", qUtf8Printable(p.path));
        return {};
    }
    QStringList lines;
    for (const QString& line : QString::fromUtf8(tesseract.readAllStandardOutput()).split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << tesseractReader::joinChinese(line.trimmed());
    return lines.join(u'\n');
}

// What a reader gave: the text in 自动 and, for the offline readers, in 表格
// (the command's text is all it gives, for both).
struct Reading {
    QString text;
    QString table;
};

Reading readWith(const QString& reader, const Picture& p, const QImage& image) {
    if (reader == commandName) {
        const QString text = readCommand(p);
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

// One reader: a line per picture, then a summary line, for the parent to show.
int measure(const QString& reader, const QStringList& folders, bool quick) {
    std::vector<Picture> set = pictures(folders, quick);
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
    else if (reader != commandName)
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

// Figures of one picture, or of a group of pictures, for one reader.
struct Figures {
    QString size;
    textScore::Score score;
    textScore::Cells cells;
    int empty = 0;
    double seconds = 0;
    double processor = 0;
    int pictures = 0;
    Figures& operator+=(const Figures& other) {
        score += other.score;
        cells += other.cells;
        empty += other.empty;
        seconds += other.seconds;
        processor += other.processor;
        pictures += other.pictures;
        return *this;
    }
};

double percent(int part, int whole) {
    return whole ? 100.0 * part / whole : 0;
}

void printFigures(const Figures& f) {
    const QString cells = f.cells.cells
                              ? QString::number(percent(f.cells.exact, f.cells.cells), 'f', 1)
                              : QStringLiteral("-");
    const int n = std::max(1, f.pictures);
    std::printf(" | %6.1f %6.1f %7.2f %6.2f %6s %3d",
                percent(f.score.characterErrors, f.score.characters),
                percent(f.score.wordErrors, f.score.words), f.seconds / n, f.processor / n,
                qUtf8Printable(cells), f.empty);
}

void printHeader(const char* first, const QStringList& readers) {
    std::printf("%-28s %4s", first, "pics");
    for (const QString& reader : readers)
        std::printf(" | %-40s", qUtf8Printable(reader));
    std::printf("\n%-28s %4s", "", "");
    for (int i = 0; i < readers.size(); ++i)
        std::printf(" | %6s %6s %7s %6s %6s %3s", "CER%", "WER%", "s/pic", "cpu s", "exact%", "no");
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool quick = args.removeAll(QStringLiteral("--quick")) > 0;
    const bool perPicture = args.removeAll(QStringLiteral("--pictures")) > 0;
    if (const int at = int(args.indexOf(QStringLiteral("--language")));
        at >= 0 && at + 1 < args.size()) {
        chosenLanguage = ids::languageFromName(args[at + 1]);
        if (!chosenLanguage)
            qFatal("unknown language %s", qUtf8Printable(args[at + 1]));
        args.erase(args.begin() + at, args.begin() + at + 2);
    }
    if (args.size() >= 3 && args[0] == QStringLiteral("--reader"))
        return measure(args[1], args.mid(2), quick);
    QStringList readers{ids::labelOf(ids::Reader::ppocr), ids::labelOf(ids::Reader::tesseract),
                        commandName};
    if (args.size() >= 2 && args[0] == QStringLiteral("--readers")) {
        readers = args[1].split(u',');
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(
            stderr,
            "usage: screenTextBench [--quick] [--pictures] [--readers PP-OCR,Tesseract,%s] "
            "FOLDER... (from bench/screenText.py)\n",
            qUtf8Printable(commandName));
        return 2;
    }

    const std::vector<Picture> set = pictures(args, quick);
    QStringList groups;
    QHash<QString, int> sectionOf;
    for (const Picture& p : set)
        if (!groups.contains(p.group)) {
            groups << p.group;
            sectionOf[p.group] = p.section;
        }
    QHash<QString, QHash<QString, Figures>> byPicture; // "group name" -> reader -> figures
    QHash<QString, QHash<QString, Figures>> byGroup;
    QHash<QString, QStringList> summary;
    for (const QString& reader : readers) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList childArgs{QStringLiteral("--reader"), reader};
        if (quick)
            childArgs << QStringLiteral("--quick");
        if (chosenLanguage)
            childArgs << QStringLiteral("--language") << ids::idOf(*chosenLanguage);
        child.start(QCoreApplication::applicationFilePath(), childArgs + args);
        if (!child.waitForFinished(3 * 3600 * 1000) || child.exitCode() != 0) {
            std::fprintf(stderr, "%s failed\n", qUtf8Printable(reader));
            return 1;
        }
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n')) {
            const QStringList f = line.split(u' ');
            if (f.value(0) == QStringLiteral("PICTURE") && f.size() == 15) {
                Figures r;
                r.size = f[3];
                r.score = {f[4].toInt(), f[5].toInt(), f[6].toInt(),
                           f[7].toInt(), f[8].toInt(), f[9].toInt()};
                r.cells = {f[10].toInt(), f[11].toInt()};
                r.empty = f[12].toInt();
                r.seconds = f[13].toDouble();
                r.processor = f[14].toDouble();
                r.pictures = 1;
                byPicture[f[1] + u' ' + f[2]][reader] = r;
                byGroup[f[1]][reader] += r;
            } else if (f.value(0) == QStringLiteral("SUMMARY") && f.size() == 9) {
                summary[reader] = f.mid(1);
            }
        }
    }

    if (perPicture) {
        printHeader("picture", readers);
        for (const Picture& p : set) {
            const QString key = p.group + u' ' + p.name;
            std::printf("%s (%s)\n%-28s %4d", qUtf8Printable(key),
                        qUtf8Printable(byPicture[key].value(readers.front()).size), "", 1);
            for (const QString& reader : readers)
                printFigures(byPicture[key].value(reader));
            std::printf("\n");
        }
        std::printf("\n");
    }

    printHeader("case", readers);
    int section = -1;
    for (const QString& group : groups) {
        if (sectionOf[group] != section) {
            section = sectionOf[group];
            const bool languages = std::any_of(set.begin(), set.end(), [&](const Picture& p) {
                return p.section == section && p.fromLanguages;
            });
            std::printf("%s\n", group.contains(u'/')            ? "-- today's English and mixed set"
                                : group == QStringLiteral("zh") ? "-- today's Chinese set"
                                : languages ? "-- languages, vertical columns, mixed pages"
                                            : "-- hard cases and layouts");
        }
        std::printf("%-28s %4d", qUtf8Printable(group),
                    byGroup[group].value(readers.front()).pictures);
        for (const QString& reader : readers)
            printFigures(byGroup[group].value(reader));
        std::printf("\n");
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
        "space\nignored, lines in reading order (for layouts, the reading-order score); WER: the "
        "same over\nwords split on white space. Full-width and half-width forms are equal. "
        "exact%%: the truth's\ntable cells (tab-separated) read exactly at their row and column "
        "(the offline readers\nin 表格, the command as it prints); for code, lines read with their "
        "indentation (in 自动).\nno: empty answers.\nen/tune, en/report...: "
        "today's English set (tune for choosing "
        "thresholds, report held out);\nthe cases are listed in cases.txt of their folder.\n"
        "PP-OCR is 离线OCR: it reads as 中英 unless a case of the languages' set names its\n"
        "language (NAME@zh: the same pictures read as 中英). Tesseract, in process and as a\n"
        "command, reads English pictures with eng alone, the languages' set with each language's\n"
        "own data (the command: the vertical models on columns) and the others with eng+chi_sim.\n"
        "s/pic: wall seconds of one recognition per "
        "picture after a warm-up; cpu s: its processor\nseconds (all threads, the command's "
        "process included), steadier on a busy machine. The\ncommand's times include its start "
        "and its model load.\n",
        summary[readers[0]].value(6).toDouble());
    return 0;
}
