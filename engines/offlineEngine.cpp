#include "engines/offlineEngine.h"

#include "engines/latinPunctuation.h"
#include "engines/lineScript.h"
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

thread_local ids::Reader lastCall = ids::Reader::tesseract;

// Whether PP-OCR can read `language` now (loading it if need be).
bool ppocrReady(ids::Language language) {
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

// PP-OCR knows Han characters and Latin letters only. A piece plainly in
// another script is read again by Tesseract for that script when its data is
// installed; otherwise the notice names the package, so that the user is not
// left with a Chinese reading of it.
void rereadOtherScripts(const QImage& picture, ids::Language language,
                        QVector<ppocrText::Line>& pieces) {
    for (ppocrText::Line& piece : pieces) {
        const lineScript::Script script = lineScript::guess(piece.text, piece.box.size());
        if (script == lineScript::Script::hanOrLatin)
            continue;
        // Japanese and Korean are told apart by what little was read: the
        // other one is tried too when the first reading lacks its letters.
        QVector<lineScript::Script> scripts{script};
        if (script == lineScript::Script::japanese)
            scripts << lineScript::Script::korean;
        else if (script == lineScript::Script::korean)
            scripts << lineScript::Script::japanese;
        // Tesseract wants some background around the ink.
        const int margin = piece.box.height() / 3;
        const QImage crop =
            picture.copy(piece.box.adjusted(-margin, -margin, margin, margin) & picture.rect());
        QString missing;
        for (int i = 0; i < scripts.size(); ++i) {
            try {
                QStringList words;
                double confidence = 0;
                const LineList read =
                    tesseractReader::ocrOffline(crop, lineScript::languageOf(scripts[i]));
                for (const LineRecord& line : read) {
                    words << line.words;
                    confidence += line.confidence / read.size();
                }
                const QString text = words.join(u' ');
                if (lineScript::holds(text, scripts[i])) {
                    piece.text = text;
                    piece.cells = {{text, piece.box}};
                    piece.confidence = float(confidence);
                    missing.clear();
                    break;
                }
            } catch (const tesseractReader::MissingData& e) {
                if (i == 0)
                    missing = e.message();
            }
        }
        if (!missing.isEmpty()) {
            note(QStringLiteral("有的行像是%1，只按%2识别了：%3")
                     .arg(ids::nameOf(lineScript::languageOf(script)), ids::nameOf(language),
                          missing));
        }
    }
}

} // namespace

bool prefersPpocr(ids::Language language) {
    tesseractReader::tesseractLanguages(language); // throws for a language it lacks
    return language == ids::Language::zhEn || language == ids::Language::zh ||
           language == ids::Language::en;
}

QStringList missingPackages(ids::Language language) {
    if (prefersPpocr(language)) {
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
    return tesseractReader::missingPackages(language);
}

LineList read(const QImage& picture, ids::Language language) {
    lastCall = ids::Reader::tesseract;
    if (picture.isNull())
        throw std::runtime_error("empty picture");
    if (!ppocrReady(language))
        return tesseractReader::ocrOffline(picture, language);
    lastCall = ids::Reader::ppocr;
    QVector<ppocrText::Line> read = ppocrReader::read(picture);
    if (language != ids::Language::en)
        rereadOtherScripts(picture, language, read);
    LineList lines;
    for (const ppocrText::Line& line : read) {
        const auto shown = [](const QString& text) {
            return latinPunctuation::mended(tesseractReader::joinChinese(text));
        };
        LineRecord record{shown(line.text), line.box, line.confidence};
        record.block = line.block;
        for (const TextCell& cell : line.cells)
            record.cells.append({shown(cell.text), cell.box});
        lines.append(record);
    }
    return lines;
}

ids::Reader lastReader() {
    return lastCall;
}

QString takeNotice() {
    Notices& n = notices();
    std::lock_guard<std::mutex> guard(n.lock);
    QString reason;
    reason.swap(n.pending);
    return reason;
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
    QThreadPool::globalInstance()->start([language] { preload(language); });
}

bool isLoaded(ids::Language language) {
    try {
        if (prefersPpocr(language) && ppocrReader::isLoaded())
            return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
    return tesseractReader::isLoaded(language);
}

} // namespace offlineEngine
