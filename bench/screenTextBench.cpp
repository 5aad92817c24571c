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
//
// The pictures: screenTextPictures; one reader's process: screenTextMeasure
// (the `tesseract` command through screenTextCommand); the table:
// screenTextTable.
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "screenTextCommand.h"
#include "screenTextMeasure.h"
#include "screenTextPictures.h"
#include "screenTextTable.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool quick = args.removeAll(QStringLiteral("--quick")) > 0;
    const bool perPicture = args.removeAll(QStringLiteral("--pictures")) > 0;
    // What today's Chinese and mixed sets are read as.
    std::optional<ids::Language> chosenLanguage;
    if (const int at = int(args.indexOf(QStringLiteral("--language")));
        at >= 0 && at + 1 < args.size()) {
        chosenLanguage = ids::languageFromName(args[at + 1]);
        if (!chosenLanguage)
            qFatal("unknown language %s", qUtf8Printable(args[at + 1]));
        args.erase(args.begin() + at, args.begin() + at + 2);
    }
    if (args.size() >= 3 && args[0] == QStringLiteral("--reader"))
        return screenTextMeasure::measure(args[1], args.mid(2), quick, chosenLanguage);
    QStringList readers{ids::labelOf(ids::Reader::ppocr), ids::labelOf(ids::Reader::tesseract),
                        screenTextCommand::name};
    if (args.size() >= 2 && args[0] == QStringLiteral("--readers")) {
        readers = args[1].split(u',');
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(
            stderr,
            "usage: screenTextBench [--quick] [--pictures] [--readers PP-OCR,Tesseract,%s] "
            "FOLDER... (from bench/screenText.py)\n",
            qUtf8Printable(screenTextCommand::name));
        return 2;
    }

    screenTextTable::Results results;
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
        results.add(reader, QString::fromUtf8(child.readAllStandardOutput()));
    }
    screenTextTable::print(screenTextPictures::load(args, quick, chosenLanguage), readers, results,
                           perPicture);
    return 0;
}
