#include "batch/batchItems.h"

#include "batch/pdfPages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>

namespace batchItems {

QString Item::shownName() const {
    return isPdfPage() ? QStringLiteral("%1#%2").arg(name).arg(page + 1) : name;
}

QStringList defaultPatterns() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    patterns << QStringLiteral("*.pdf");
    return patterns;
}

bool isPdf(const QByteArray& head) {
    return head.startsWith("%PDF-");
}

namespace {

bool matches(const QString& fileName, const QVector<QRegularExpression>& filters) {
    return std::any_of(filters.cbegin(), filters.cend(),
                       [&](const QRegularExpression& f) { return f.match(fileName).hasMatch(); });
}

bool startsAsPdf(const QByteArray& nativePath) {
    QFile file(QFile::decodeName(nativePath));
    return file.open(QIODevice::ReadOnly) && isPdf(file.read(8));
}

// A PDF's pages, or the problem that keeps them from being read.
void addPdf(Listing& listing, Item item) {
    const pdfPages::Opened opened = pdfPages::open({item.name, item.nativePath, item.data});
    if (!opened.problem.isEmpty()) {
        listing.problems << opened.problem;
        return;
    }
    item.pages = opened.pages;
    for (int page = 0; page < opened.pages; ++page) {
        item.page = page;
        listing.items << item;
    }
}

void addFile(Listing& listing, const QByteArray& nativePath, const QString& name) {
    Item item;
    item.name = name;
    item.nativePath = nativePath;
    if (startsAsPdf(nativePath))
        addPdf(listing, item);
    else
        listing.items << item;
}

} // namespace

Listing list(const QList<QByteArray>& arguments, const QStringList& patterns,
             QByteArray (*readInput)()) {
    QVector<QRegularExpression> filters;
    for (const QString& pattern : patterns.isEmpty() ? defaultPatterns() : patterns)
        filters << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                      QRegularExpression::CaseInsensitiveOption);
    Listing listing;
    bool inputRead = false;
    for (const QByteArray& argument : arguments) {
        const QString name = QString::fromLocal8Bit(argument);
        if (argument == "-") {
            if (inputRead) {
                listing.problems << QStringLiteral("标准输入只能读一次");
                continue;
            }
            inputRead = true;
            Item item;
            item.name = name;
            item.data = std::make_shared<const QByteArray>(readInput());
            if (isPdf(*item.data))
                addPdf(listing, item);
            else
                listing.items << item;
            continue;
        }
        const QFileInfo info(QFile::decodeName(argument));
        if (!info.isDir()) {
            // A missing or unreadable file fails when it is read, with its cause.
            addFile(listing, argument, name);
            continue;
        }
        QStringList found;
        QDirIterator walk(info.filePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            if (matches(walk.fileName(), filters))
                found << path;
            else
                ++listing.skipped;
        }
        std::sort(found.begin(), found.end());
        for (const QString& path : found)
            addFile(listing, QFile::encodeName(path), path);
    }
    return listing;
}

} // namespace batchItems
