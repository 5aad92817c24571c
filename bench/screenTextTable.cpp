/*
 * Turns the text each reader's process printed into a table. Results::add() parses one reader's
 * output into figures per picture and per group, and keeps the summary fields as text. print()
 * then walks the pictures to fix the order of rows and looks the figures up by group and name, a
 * missing entry showing as zeros. Groups hold sums that become rates and averages only when
 * printed, so add() must have run for each reader first.
 */
#include "screenTextTable.h"

#include <algorithm>
#include <cstdio>

namespace screenTextTable {

// size stays as it was: a group of pictures has no size of its own.
Figures& Figures::operator+=(const Figures& other) {
    score += other.score;
    cells += other.cells;
    empty += other.empty;
    seconds += other.seconds;
    processor += other.processor;
    pictures += other.pictures;
    return *this;
}

void Results::add(const QString& reader, const QString& output) {
    for (const QString& line : output.split(u'\n')) {
        const QStringList f = line.split(u' ');
        // A PICTURE line must split into exactly 15 fields on single spaces, so a space inside a
        // group or picture name makes the line be passed over. Fields 4 to 9 follow the order of
        // Score's members, from characterErrors to split.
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
            // A repeated picture replaces its own entry but adds to its group once more, so each
            // output is to be taken in once.
            byPicture[f[1] + u' ' + f[2]][reader] = r;
            byGroup[f[1]][reader] += r;
        } else if (f.value(0) == QStringLiteral("SUMMARY") && f.size() == 9) {
            summary[reader] = f.mid(1);
        }
    }
}

namespace {

using screenTextPictures::Picture;

double percent(int part, int whole) {
    return whole ? 100.0 * part / whole : 0;
}

void printFigures(const Figures& f) {
    // Without table cells in the truth a dash is printed, since 0.0 would read as if all cells
    // were wrong.
    const QString cells = f.cells.cells
                              ? QString::number(percent(f.cells.exact, f.cells.cells), 'f', 1)
                              : QStringLiteral("-");
    // Times are averaged per picture, while error rates come from summed counts: 1 error in 10
    // characters and 1 in 90 give 2.0%, not the mean of the two rates. max() covers a reader with
    // no figures.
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

void printPictures(const std::vector<Picture>& set, const QStringList& readers,
                   const Results& results) {
    printHeader("picture", readers);
    for (const Picture& p : set) {
        // Must be built like the key in Results::add(); if the two differ, the row shows zeros.
        const QString key = p.group + u' ' + p.name;
        const QHash<QString, Figures> figures = results.byPicture.value(key);
        // The name gets a line to itself, as it may be wider than the column. The size comes from
        // the first reader, so `readers` must not be empty.
        std::printf("%s (%s)\n%-28s %4d", qUtf8Printable(key),
                    qUtf8Printable(figures.value(readers.front()).size), "", 1);
        for (const QString& reader : readers)
            printFigures(figures.value(reader));
        std::printf("\n");
    }
    std::printf("\n");
}

void printCases(const std::vector<Picture>& set, const QStringList& readers,
                const Results& results) {
    QStringList groups;
    QHash<QString, int> sectionOf;
    for (const Picture& p : set)
        if (!groups.contains(p.group)) {
            groups << p.group;
            sectionOf[p.group] = p.section;
        }
    printHeader("case", readers);
    int section = -1;
    for (const QString& group : groups) {
        // A heading is due when the section differs from that of the group before. This relies on
        // the groups of one folder standing together, as load() orders them.
        if (sectionOf[group] != section) {
            section = sectionOf[group];
            const bool languages = std::any_of(set.begin(), set.end(), [&](const Picture& p) {
                return p.section == section && p.fromLanguages;
            });
            // The order of the tests counts: a slash marks a kind and split, zh the plain folder,
            // and only then does fromLanguages decide.
            std::printf("%s\n", group.contains(u'/')            ? "-- today's English and mixed set"
                                : group == QStringLiteral("zh") ? "-- today's Chinese set"
                                : languages ? "-- languages, vertical columns, mixed pages"
                                            : "-- hard cases and layouts");
        }
        const QHash<QString, Figures> figures = results.byGroup.value(group);
        std::printf("%-28s %4d", qUtf8Printable(group), figures.value(readers.front()).pictures);
        for (const QString& reader : readers)
            printFigures(figures.value(reader));
        std::printf("\n");
    }
}

void printSummary(const QStringList& readers, const Results& results) {
    std::printf("\n%-34s", "all pictures");
    for (const QString& reader : readers)
        std::printf(" %18s", qUtf8Printable(reader));
    std::printf("\n");
    // `index` is a position in the SUMMARY line after its first word, and the rows don't follow
    // its order: 7 is processor time, 6 the pixels used in the closing note. A missing field
    // prints as 0.
    const auto row = [&](const char* what, int index, const char* format) {
        std::printf("%-34s", what);
        for (const QString& reader : readers)
            std::printf(format, results.summary.value(reader).value(index).toDouble());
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
        results.summary.value(readers[0]).value(6).toDouble());
}

} // namespace

void print(const std::vector<Picture>& set, const QStringList& readers, const Results& results,
           bool perPicture) {
    if (perPicture)
        printPictures(set, readers, results);
    printCases(set, readers, results);
    printSummary(readers, results);
}

} // namespace screenTextTable
