#include "batch/batchItems.h"

#include "batch/pdfPages.h"
#include "core/safeText.h"
#include "platform/localFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>

namespace batchItems {

QString Item::shownName() const {
    return isPdfPage() ? QStringLiteral("%1#%2").arg(shownFile()).arg(page + 1) : shownFile();
}

QString Item::shownFile() const {
    return safeText::name(name);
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

// Never opens a FIFO or a device: either would hold or act. What cannot be
// read here fails when it is read, with its cause.
bool startsAsPdf(const QByteArray& nativePath) {
    try {
        return isPdf(localFiles::readHead(nativePath, 8));
    } catch (const localFiles::Failure&) {
        return false;
    }
}

// A PDF's pages, or the problem that keeps them from being read.
void addPdf(Listing& listing, Item item) {
    const pdfPages::Opened opened = pdfPages::open({item.shownFile(), item.nativePath, item.data});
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
        // Links to folders are not followed, so a link back up ends no walk;
        // System shows the links that lead nowhere (to nothing, or round in a
        // loop), to be named rather than passed over in silence.
        QDirIterator walk(info.filePath(),
                          QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            const QFileInfo entry = walk.fileInfo();
            if (entry.isSymLink() && !entry.exists()) {
                listing.problems << QStringLiteral("%1：符号链接指向不存在的文件或绕成了圈，已跳过")
                                        .arg(safeText::name(path));
                continue;
            }
            if (entry.isDir())
                continue; // a link to a folder, not followed
            if (!entry.isFile())
                ++listing.skipped; // a FIFO, a socket, a device: never opened
            else if (matches(walk.fileName(), filters))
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
