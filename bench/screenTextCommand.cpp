/*
 * Runs the `tesseract` command on one picture's file and turns its standard output into tidy
 * newline-joined text.
 */
#include "screenTextCommand.h"

#include "engines/tesseractReader.h"

#include <QProcess>

#include <cstdio>

namespace screenTextCommand {

QString read(const screenTextPictures::Picture& p) {
    QProcess tesseract;
    // A picture's own language list wins over the one derived from its language.
    const QString languages = p.commandLanguages.isEmpty()
                                  ? tesseractReader::tesseractLanguages(p.language)
                                  : p.commandLanguages;
    tesseract.start(QStringLiteral("tesseract"),
                    {p.path, QStringLiteral("-"), QStringLiteral("-l"), languages});
    // A failed start, five minutes without finishing or a nonzero exit code all end here.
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

} // namespace screenTextCommand
