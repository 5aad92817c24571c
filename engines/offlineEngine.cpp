/*
 * Reads a picture's text lines with PP-OCR where it suits the language and can be loaded, and with
 * Tesseract otherwise. read() asks ppocrReady(), which loads the models on demand and turns a
 * failed load into a notice. Then either PP-OCR's lines, some of them reread by Tesseract, are
 * tidied into a LineList, or the whole picture goes to readWithTesseract(). Notices wait in
 * readerNotices for takeNotice(), and preload() makes the same choice of reader ahead of time.
 */
#include "engines/offlineEngine.h"

#include "engines/codeSpacing.h"
#include "engines/latinPunctuation.h"
#include "engines/otherScripts.h"
#include "engines/ppocrReader.h"
#include "engines/readerNotices.h"
#include "engines/tesseractReader.h"
#include "translation/paragraphs.h"

#include <QFileInfo>
#include <QImage>
#include <QThreadPool>

#include <algorithm>

namespace offlineEngine {

namespace {

void note(const QString& reason) {
    readerNotices::note(reason);
}

// Set by read() alone: a direct call of readWithTesseract() leaves it as it was.
thread_local ids::Reader lastCall = ids::Reader::tesseract;

// Whether PP-OCR can read `language` now (loading it if need be).
bool ppocrReady(ids::Language language) {
    // Outside the try, so a language outside the table throws to the caller instead of becoming a
    // notice.
    if (!prefersPpocr(language))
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

bool prefersPpocr(ids::Language language) {
    tesseractReader::tesseractLanguages(language); // throws for a language it lacks
    return language == ids::Language::automatic || language == ids::Language::zhEn ||
           language == ids::Language::zh || language == ids::Language::en;
}

QStringList missingPackages(ids::Language language) {
    if (prefersPpocr(language)) {
        const QString folder = ppocrReader::modelFolder();
        // A single absent model file is enough to fall through to Tesseract's packages.
        const bool ppocrThere =
            !folder.isEmpty() &&
            std::all_of(ppocrReader::modelFiles.begin(), ppocrReader::modelFiles.end(),
                        [&folder](const QString& name) {
                            return QFileInfo(folder + u'/' + name).isFile();
                        });
        if (ppocrThere)
            return {};
    }
    return tesseractReader::missingPackages(language);
}

LineList read(const QImage& picture, ids::Language language) {
    // Reset before anything can throw, so a failed or fallen-back call does not keep an earlier
    // call's ppocr.
    lastCall = ids::Reader::tesseract;
    if (picture.isNull())
        throw std::runtime_error("empty picture");
    if (!ppocrReady(language))
        return readWithTesseract(picture, language);
    lastCall = ids::Reader::ppocr;
    // Under 英文 the user has said what the text is.
    QString notice;
    const QVector<ppocrText::Line> read = ppocrReader::read(
        picture,
        [&](const QImage& reading, QVector<ppocrText::Line>& lines) {
            if (language != ids::Language::en)
                notice = otherScripts::reread(reading, language, lines);
        },
        tesseractReader::uprightTurn);
    if (!notice.isEmpty())
        note(notice);
    LineList lines;
    for (const ppocrText::Line& line : read) {
        // Judged once on the whole line and used for its cells too, since a cell such as "=" alone
        // cannot show that it belongs to code.
        const bool code = translation::codeLike(line.text.trimmed());
        const auto shown = [code](const QString& text) {
            return codeSpacing::mended(latinPunctuation::mended(tesseractReader::joinChinese(text)),
                                       code);
        };
        LineRecord record{shown(line.text), line.box, line.confidence};
        record.block = line.block;
        for (const TextCell& cell : line.cells)
            record.cells.append({shown(cell.text), cell.box});
        lines.append(record);
    }
    return lines;
}

LineList readWithTesseract(const QImage& picture, ids::Language language) {
    LineList lines = tesseractReader::ocrOffline(picture, language);
    if (language == ids::Language::automatic)
        if (const QString notice = otherScripts::rereadUnsure(picture, lines); !notice.isEmpty())
            note(notice);
    return lines;
}

ids::Reader lastReader() {
    return lastCall;
}

QString takeNotice() {
    return readerNotices::take();
}

void preload(ids::Language language) noexcept {
    try {
        if (!ppocrReady(language))
            tesseractReader::preload(language);
    } catch (...) {
        // The recognition tries again and reports what is wrong.
    }
}

void preloadInBackground(ids::Language language) {
    // The language is captured by value because the task may run after this call has returned.
    QThreadPool::globalInstance()->start([language] { preload(language); });
}

bool isLoaded(ids::Language language) {
    try {
        if (prefersPpocr(language) && ppocrReader::isLoaded())
            return true;
    } catch (const std::invalid_argument&) {
        // An unknown language counts as not loaded here, where prefersPpocr() would throw.
        return false;
    }
    return tesseractReader::isLoaded(language);
}

} // namespace offlineEngine
