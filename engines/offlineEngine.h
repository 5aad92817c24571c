#pragma once

#include "engines/lineList.h"

#include <QString>
#include <QStringList>

class QImage;

// "离线OCR": the best reader on this machine for each recognition language.
// PP-OCR reads 中英, 中文 and 英文; Tesseract reads the other languages, and
// all of them while the PP-OCR files are missing or unreadable.
namespace offlineEngine {

// Display name in the engine chooser; the dispatcher's `ocrFlag` for this engine.
inline const QString engineName = QStringLiteral("离线OCR");
// The reader that answered, as lastReader() gives it; the other is
// tesseractReader::engineName.
inline const QString ppocrName = QStringLiteral("PP-OCR");

// Whether PP-OCR is the reader for `languageFlag` when its files are there.
// Throws std::invalid_argument for a name outside the recognition table.
bool prefersPpocr(const QString& languageFlag);

// The Debian packages whose data the reader for `languageFlag` needs and this
// machine lacks; empty when the language can be read.
QStringList missingPackages(const QString& languageFlag);

// The picture's lines in reading order with the reader for `languageFlag`,
// falling back to Tesseract (and keeping a notice) when PP-OCR cannot load.
// Throws what tesseractReader::ocrOffline() throws.
LineList read(const QImage& picture, const QString& languageFlag);

// The reader that answered the last read() on this thread: ppocrName or
// tesseractReader::engineName.
QString lastReader();

// Why PP-OCR was passed over, once per cause: the first call after a fallback
// gets the reason, later calls get nothing until another cause turns up.
QString takeNotice();

// Loads what read() will use for `languageFlag`, blocking; failures are kept
// for the recognition to report, never thrown.
void preload(const QString& languageFlag) noexcept;

// preload() on a pool thread, as soon as the window is up.
void preloadInBackground(const QString& languageFlag);

// Whether what read() would use for `languageFlag` is loaded.
bool isLoaded(const QString& languageFlag);

} // namespace offlineEngine
