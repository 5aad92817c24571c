#pragma once

#include "batch/batchFormat.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/layout.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// veldra-ocr's recognition of what it was given: pictures, folders, PDFs and
// standard input, several at a time, printed in the order given.
namespace batchCommand {

struct Options {
    QList<QByteArray> arguments; // as the command line gave them
    QStringList patterns;        // folder filter (--glob); empty for every picture and PDF
    ids::Engine engine = ids::Engine::offline;
    ids::Language language = ids::Language::zhEn;
    ids::Layout layout = ids::Layout::automatic; // of the text, and the text in JSON
    batchFormat::Format format = batchFormat::Format::text;
    bool beside = false;    // each result into a file beside its picture
    bool overwrite = false; // such files, and the PDF, may replace what is there
    int jobs = 0;           // pictures at once; 0 for batchRun::defaultJobs()
    QString pdf;            // a searchable PDF of every page, when named
};

// 0 when every picture was read and every file written, 1 otherwise.
int run(const Options& options);

} // namespace batchCommand
