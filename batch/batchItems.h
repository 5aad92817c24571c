#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// What a batch reads: the files and folders the user named, folders searched
// through, PDFs taken page by page, "-" for standard input.
namespace batchItems {

// One picture to recognise.
struct Item {
    QString name;          // the file as the user named it (or found it in a folder); "-" for stdin
    QByteArray nativePath; // the file's own bytes (a name need not be valid UTF-8); empty for stdin
    std::shared_ptr<const QByteArray> data; // standard input's bytes; null for a file
    int page = -1;                          // the PDF page, from 0; -1 for a picture
    int pages = 0;                          // the PDF's number of pages

    bool isPdfPage() const { return page >= 0; }
    // "name" for a picture, "name#3" for the third page of a PDF, fit for a
    // message line: a name's line breaks, tabs and control characters come
    // as escapes (safeText::name), so that a name cannot forge a line or
    // steer the terminal.
    QString shownName() const;
    // The file's name alone, as shownName() writes it.
    QString shownFile() const;
};

struct Listing {
    QVector<Item> items;
    QStringList problems; // named things that could not be listed, each with its cause
    int skipped = 0;      // files in folders that the filter left out
};

// The default filter of folders: every picture format this build reads, and PDF.
QStringList defaultPatterns();

// Whether the bytes are a PDF's.
bool isPdf(const QByteArray& head);

// The items of `arguments` in order: a folder gives its files matching one
// of `patterns` (wildcards, case ignored; defaultPatterns() when empty),
// recursively, sorted by path; a PDF gives each of its pages; "-" reads
// standard input through `readInput` (a picture or a PDF) once.
Listing list(const QList<QByteArray>& arguments, const QStringList& patterns,
             QByteArray (*readInput)());

} // namespace batchItems
