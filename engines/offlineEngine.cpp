#include "engines/offlineEngine.h"

#include "engines/otherScripts.h"
#include "engines/ppocrReader.h"
#include "engines/tesseractReader.h"

#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

namespace offlineEngine {

namespace {

struct Notices {
    std::mutex lock;
    QSet<QString> given;
    QString pending;
};

// Never destroyed: a pool thread may still be loading while statics go away.
Notices& notices() {
    static Notices* instance = new Notices;
    return *instance;
}

void note(const QString& reason) {
    Notices& n = notices();
    std::lock_guard<std::mutex> guard(n.lock);
    if (!n.given.contains(reason)) {
        n.given.insert(reason);
        n.pending = reason;
    }
}

thread_local QString lastCall;

// Whether PP-OCR can read `languageFlag` now (loading it if need be).
bool ppocrReady(const QString& languageFlag) {
    if (!prefersPpocr(languageFlag))
        return false;
    try {
        ppocrReader::load();
        return true;
    } catch (const ppocrReader::Unavailable& e) {
        note(e.message());
        return false;
    }
}

} // namespace

bool prefersPpocr(const QString& languageFlag) {
    tesseractReader::tesseractLanguages(languageFlag); // throws for an unknown name
    return languageFlag == QStringLiteral("中英") || languageFlag == QStringLiteral("中文") ||
           languageFlag == QStringLiteral("英文");
}

QStringList missingPackages(const QString& languageFlag) {
    if (prefersPpocr(languageFlag)) {
        const QString folder = ppocrReader::modelFolder();
        const bool ppocrThere =
            !folder.isEmpty() &&
            std::all_of(ppocrReader::modelFiles.begin(), ppocrReader::modelFiles.end(),
                        [&folder](const QString& name) {
                            return QFileInfo(folder + u'/' + name).isFile();
                        });
        if (ppocrThere)
            return {};
    }
    return tesseractReader::missingPackages(languageFlag);
}

LineList read(const QImage& picture, const QString& languageFlag) {
    lastCall = tesseractReader::engineName;
    if (picture.isNull())
        throw std::runtime_error("empty picture");
    if (!ppocrReady(languageFlag))
        return tesseractReader::ocrOffline(picture, languageFlag);
    lastCall = ppocrName;
    // Under 英文 the user has said what the text is.
    QString notice;
    const QVector<ppocrText::Line> read =
        ppocrReader::read(picture, [&](const QImage& reading, QVector<ppocrText::Line>& lines) {
            if (languageFlag != QStringLiteral("英文"))
                notice = otherScripts::reread(reading, languageFlag, lines);
        });
    if (!notice.isEmpty())
        note(notice);
    LineList lines;
    for (const ppocrText::Line& line : read)
        lines.append(
            LineRecord{tesseractReader::joinChinese(line.text), line.box, line.confidence});
    return lines;
}

QString lastReader() {
    return lastCall;
}

QString takeNotice() {
    Notices& n = notices();
    std::lock_guard<std::mutex> guard(n.lock);
    QString reason;
    reason.swap(n.pending);
    return reason;
}

void preload(const QString& languageFlag) noexcept {
    try {
        if (!ppocrReady(languageFlag))
            tesseractReader::preload(languageFlag);
    } catch (...) {
        // The recognition tries again and reports what is wrong.
    }
}

void preloadInBackground(const QString& languageFlag) {
    QThreadPool::globalInstance()->start([languageFlag] { preload(languageFlag); });
}

bool isLoaded(const QString& languageFlag) {
    try {
        if (prefersPpocr(languageFlag) && ppocrReader::isLoaded())
            return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
    return tesseractReader::isLoaded(languageFlag);
}

} // namespace offlineEngine
