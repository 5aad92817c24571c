// "离线OCR" on screen text nobody on the team wrote (bench/screenText.py):
// character errors, seconds per picture with the model loaded, model load
// time and resident memory, PP-OCR and Tesseract side by side. Each reader
// runs in a process of its own, so that its memory is its own.
#include "engines/localReader.h"
#include "engines/offlineReader.h"
#include "engines/ppocrReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const QString language = QStringLiteral("中英");

// Whitespace ignored; full-width and half-width forms (and the Chinese
// punctuation that has a Latin twin) counted as the same character.
QString comparable(const QString& text) {
    static const QHash<QChar, QChar> twins{
        {u'。', u'.'}, {u'、', u','}, {u'“', u'"'},  {u'”', u'"'},  {u'‘', u'\''},
        {u'’', u'\''}, {u'【', u'['}, {u'】', u']'}, {u'《', u'<'}, {u'》', u'>'},
        {u'—', u'-'},  {u'–', u'-'},  {u'・', u'.'}, {u'·', u'.'},
    };
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_KC)) {
        if (c.isSpace())
            continue;
        out += twins.value(c, c);
    }
    return out;
}

int editDistance(const QString& a, const QString& b) {
    std::vector<int> row(size_t(b.size()) + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[size_t(j)] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int up = row[size_t(j)];
            row[size_t(j)] = std::min(
                {up + 1, row[size_t(j) - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[size_t(b.size())];
}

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
    QString name;
    QImage image;
    QString truth;
};

std::vector<Picture> pictures(const QString& folder) {
    std::vector<Picture> out;
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        QFile truth(
            dir.filePath(QString(file).replace(QStringLiteral(".png"), QStringLiteral(".txt"))));
        if (!truth.open(QIODevice::ReadOnly))
            continue;
        out.push_back({file.chopped(4), QImage(dir.filePath(file)),
                       comparable(QString::fromUtf8(truth.readAll()))});
    }
    return out;
}

LineList readWith(const QString& reader, const QImage& image) {
    if (reader == localReader::ppocrName) {
        const LineList lines = localReader::read(image, language);
        if (localReader::lastReader() != localReader::ppocrName)
            qFatal("PP-OCR did not read: %s", qUtf8Printable(localReader::takeNotice()));
        return lines;
    }
    return offlineReader::ocrOffline(image, language);
}

// One reader: a line per picture, then a summary line, for the parent to show.
int measure(const QString& folder, const QString& reader) {
    const std::vector<Picture> set = pictures(folder);
    if (set.empty()) {
        std::fprintf(stderr, "no pictures in %s\n", qUtf8Printable(folder));
        return 1;
    }
    const double baseline = megabytes("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    if (reader == localReader::ppocrName)
        ppocrReader::load();
    else
        offlineReader::preload(language);
    const double load = double(clock.nsecsElapsed()) / 1e9;
    const double loaded = megabytes("VmRSS:");

    readWith(reader, set.front().image); // what a running program has done before
    qint64 errors = 0, characters = 0;
    double seconds = 0, pixels = 0;
    const double processorStart = processorSeconds();
    for (const Picture& p : set) {
        clock.restart();
        const LineList lines = readWith(reader, p.image);
        const double took = double(clock.nsecsElapsed()) / 1e9;
        const int distance = editDistance(comparable(joinLines(lines)), p.truth);
        errors += distance;
        characters += p.truth.size();
        seconds += took;
        pixels += double(p.image.width()) * p.image.height();
        std::printf("PICTURE %s %dx%d %.4f %.3f\n", qUtf8Printable(p.name), p.image.width(),
                    p.image.height(), double(distance) / double(p.truth.size()), took);
    }
    const double n = double(set.size());
    const double processor = (processorSeconds() - processorStart) / n;
    std::printf("SUMMARY %.4f %.3f %.3f %.0f %.0f %.0f %.0f %.0f %.3f\n",
                double(errors) / double(characters), seconds / n, load, loaded, baseline,
                megabytes("VmRSS:"), megabytes("VmHWM:"), pixels / n, processor);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[2] == QStringLiteral("--reader"))
        return measure(args[1], args[3]);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: screenTextBench FOLDER (from bench/screenText.py)\n");
        return 2;
    }

    const QStringList readers{localReader::ppocrName, localReader::tesseractName};
    QHash<QString, QStringList> rows; // picture -> its figures per reader
    QStringList order;
    QHash<QString, QStringList> summary;
    for (const QString& reader : readers) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {args[1], QStringLiteral("--reader"), reader});
        if (!child.waitForFinished(1800 * 1000) || child.exitCode() != 0) {
            std::fprintf(stderr, "%s failed\n", qUtf8Printable(reader));
            return 1;
        }
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n')) {
            const QStringList f = line.split(u' ');
            if (f.value(0) == QStringLiteral("PICTURE") && f.size() == 5) {
                if (!rows.contains(f[1]))
                    order << f[1];
                rows[f[1]] << f[2] << f[3] << f[4];
            } else if (f.value(0) == QStringLiteral("SUMMARY") && f.size() == 10) {
                summary[reader] = f.mid(1);
            }
        }
    }
    std::printf("%-44s %9s %17s %17s\n", "picture", "size", "PP-OCR CER  s", "Tesseract CER  s");
    for (const QString& name : order) {
        const QStringList& r = rows[name];
        if (r.size() < 6)
            continue;
        std::printf("%-44s %9s %9.1f%% %6s %9.1f%% %6s\n", qUtf8Printable(name),
                    qUtf8Printable(r[0]), 100 * r[1].toDouble(), qUtf8Printable(r[2]),
                    100 * r[4].toDouble(), qUtf8Printable(r[5]));
    }
    std::printf("\n%-34s %12s %12s %8s\n", "", "PP-OCR", "Tesseract", "goal");
    const auto row = [&](const char* what, int index, double scale, const char* format,
                         const char* goal) {
        std::printf("%-34s", what);
        for (const QString& reader : readers)
            std::printf(format, summary[reader].value(index).toDouble() * scale);
        std::printf(" %8s\n", goal);
    };
    row("character error rate (%)", 0, 100, " %12.2f", "<= 2");
    row("seconds per picture, model loaded", 1, 1, " %12.3f", "<= 0.4");
    row("processor seconds per picture", 8, 1, " %12.3f", "");
    row("model load (s)", 2, 1, " %12.3f", "<= 0.5");
    row("RSS before loading (MB)", 4, 1, " %12.0f", "");
    row("RSS with the model loaded (MB)", 3, 1, " %12.0f", "");
    row("RSS after the set (MB)", 5, 1, " %12.0f", "<= 250");
    row("peak RSS (MB)", 6, 1, " %12.0f", "");
    std::printf("\n%d pictures of %.0f pixels on average; CER: edit distance over ground-truth "
                "length, whitespace ignored,\nfull-width and half-width forms equal; times are "
                "the mean of one recognition per picture after one warm-up.\n",
                int(order.size()), summary[readers[0]].value(7).toDouble());
    return 0;
}
