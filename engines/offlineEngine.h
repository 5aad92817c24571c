#pragma once

#include "engines/lineList.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"

#include <QString>
#include <QStringList>

class QImage;

// ids::Engine::offline, "离线OCR": the best reader on this machine for each
// recognition language. PP-OCR reads 自动, 中英, 中文 and 英文 (and, but
// under 英文, Tesseract the lines in other scripts); Tesseract reads the other
// languages, and all of them while the PP-OCR files are missing or unreadable.
namespace offlineEngine {

// Whether PP-OCR is the reader for `language` when its files are there.
// Throws std::invalid_argument for a language outside the recognition table.
bool prefersPpocr(ids::Language language);

// The Debian packages whose data the reader for `language` needs and this
// machine lacks; empty when the language can be read.
QStringList missingPackages(ids::Language language);

// The picture's lines in reading order with the reader for `language`,
// falling back to Tesseract (and keeping a notice) when PP-OCR cannot load.
// Throws what tesseractReader::ocrOffline() throws.
LineList read(const QImage& picture, ids::Language language);

// The engine "Tesseract": Tesseract alone, which under 自动 reads as 中英
// and then reads the lines it was unsure of again for the scripts they may
// be in (kana, Hangul, Cyrillic). Throws as read() does.
LineList readWithTesseract(const QImage& picture, ids::Language language);

// The reader that answered the last read() on this thread.
ids::Reader lastReader();

// Why PP-OCR was passed over, or what a reader lacked (a package to
// install), once per cause: the first call after it gets the reason, later
// calls nothing until another cause turns up. The Tesseract engine's too.
QString takeNotice();

// Loads what read() will use for `language`, blocking; failures are kept
// for the recognition to report, never thrown.
void preload(ids::Language language) noexcept;

// preload() on a pool thread, as soon as the window is up.
void preloadInBackground(ids::Language language);

// Whether what read() would use for `language` is loaded.
bool isLoaded(ids::Language language);

} // namespace offlineEngine
