#pragma once

#include "engines/lineList.h"
#include "engines/tesseractData.h"
#include "identifiers/language.h"

#include <QString>
class QImage;

// The Tesseract engine: Tesseract in this process, no network. The models of
// the last few languages asked for stay loaded; every call is serialised on them.
namespace tesseractReader {

// Removes the spaces Tesseract puts between two Chinese or Japanese characters.
QString joinChinese(const QString& line);

// The picture file's text lines in reading order: blank lines dropped,
// trailing white space trimmed. A picture that reads unsurely is read once
// more turned the way Tesseract's orientation detection takes it to read.
// Loads the model first unless it is loaded. Stops between words when the
// core::Operation bound to this thread is cancelled or out of time, throwing
// its core::Stopped. Throws MissingData, std::invalid_argument (a language it
// lacks) or std::runtime_error (the
// picture cannot be read).
LineList ocrOffline(const QString& path, ids::Language language);

// The same for a picture in memory: the dispatcher hands over the captured
// pixels, because its JPEG file blurs small text enough to cost whole lines.
LineList ocrOffline(const QImage& picture, ids::Language language);

// The text of a picture of columns (Chinese or Japanese set top to bottom),
// read with the vertical model of `language`; a crop of one column read by
// the detector works best. Throws as ocrOffline() does, MissingData naming
// the vertical package.
LineList readColumns(const QImage& columns, ids::Language language);

// The turn, in degrees clockwise, that brings the characters of `picture`
// upright: Tesseract's orientation detection with its lines scaled as it
// reads best. 0 when unsure, or without the orientation data. Any thread.
int uprightTurn(const QImage& picture);

// Loads the model for `language` now, so that the next recognition does
// not pay for it. Blocks until loaded; any thread. Failures are kept for the
// recognition to report, never thrown.
void preload(ids::Language language) noexcept;

// preload() on a pool thread; the application waits for it when it ends.
void preloadInBackground(ids::Language language);

// Whether the model for `language` is loaded (for the memory benchmark).
bool isLoaded(ids::Language language);

// Where the last ocrOffline() on this thread spent its time, in nanoseconds
// (for the benchmark: the share outside Tesseract).
struct Timing {
    qint64 total = 0;     // the whole call
    qint64 load = 0;      // waiting for and loading the model
    qint64 tesseract = 0; // Tesseract's recognition alone
    bool turned = false;  // read once more turned the right way up
};
Timing lastTiming();

} // namespace tesseractReader
