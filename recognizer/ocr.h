#pragma once

#include "engines/lineList.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "presets/tongueTable.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <chrono>
#include <optional>

class FailureReport;

namespace recognizer {

// Recognition language display name -> Baidu language code, in the order the
// language chooser offers them.
extern const tongueTable::LanguageTable languageDic;

// The recognition languages `engine` offers, in chooser order: the offline
// engines read 自动 and 繁体中文 besides the languages of languageDic.
QVector<ids::Language> languagesFor(ids::Engine engine);

// The Debian packages `engine` lacks for `language` on this machine; empty
// for the online engines and for a language it can read.
QStringList missingPackages(ids::Engine engine, ids::Language language);

// One recognition, with its token fetch and its retry, ends within this.
constexpr std::chrono::seconds recognitionLimit{30};

// The time a recognition of a picture of `size` by `engine` may
// take: recognitionLimit for the online engines, and for the offline ones as
// many times more as the picture has full-HD screens of pixels, so that a
// large picture on a busy machine is not cut off. A limit set with
// setTimeLimit() wins.
std::chrono::seconds limitFor(QSize size, ids::Engine engine);

// One limit for every recognition of this process (veldra-ocr --timeout); 0
// goes back to limitFor()'s own.
void setTimeLimit(std::chrono::seconds limit);

// What one recognition gave.
struct Recognition {
    // The engine's answer as it gave it (emptyResult() when it read nothing);
    // empty when no engine answered.
    LineList lines;
    QString cause; // why no engine answered (a failure or a cancel); empty otherwise
    ids::Engine engine = ids::Engine::offline; // the one that answered (Sogou hands small
                                               // pictures to Baidu)
    std::optional<ids::Reader> reader;         // the offline engine's own reader
    double seconds = 0;                        // from the picture to the answer
    QImage picture;                            // the picture recognised; null when there was none
    bool leftMachine = false;                  // the picture went to an online service
    bool cancelled = false;                    // by the user, in the capture dialog or later
    bool tooSmall = false;                     // refused by the size rule before any engine saw it

    // Lines with text to show: neither a failure nor "nothing recognised".
    bool hasLines() const { return !lines.isEmpty() && lines != emptyResult(); }
};

// The answer as the one line list of the recognition contract: the lines, or
// tooSmallResult(), or emptyResult() when nothing answered.
LineList lineList(const Recognition& recognition);

// One recognition from start to finish: runs the capture dialog and, only when
// a region was chosen, recognises the clipboard picture (recognize), with the
// engine labelled `ocrFlag` (exactly one of the presets::ocrName texts, or
// the offline engines' labels) and the recognition language labelled
// `languageFlag` (a key of languageDic, or 自动 or 繁体中文 for the offline engines).
// A cancelled or failed capture reads nothing and sends nothing; failures go
// to `self`. Must not be called again while a call is running.
LineList ocr(FailureReport& self, const QString& ocrFlag, const QString& languageFlag);

// The steps of ocr() after the capture, for a picture the user
// chose: saves it to the temporary file, applies the size rule (online
// engines only) and sends it to `engine`; `language` matters for Baidu and
// the offline engines. Runs on the calling thread, within recognitionLimit,
// under the thread's core::Operation when one is bound (so it can be
// cancelled); the window runs it off the GUI thread (core/offThread.h) with a
// HeldFailures. Failures go to `report` as warnings naming the cause.
Recognition recognize(FailureReport& report, const QImage& picture, ids::Engine engine,
                      ids::Language language);

// The same for the command-line tool and batches: failures of the
// recognition are thrown instead of reported (an engine's own box still goes
// to `report`). The temporary file is always removed; the offline engines
// need none, and their recognitions may run on several threads at once.
LineList recognizePicture(FailureReport& report, const QImage& picture, ids::Engine engine,
                          ids::Language language);

// Module set-up, after presets and the HTTP layer: creates the Baidu client
// from the deployment's credentials and the request options. Calling it again
// starts both afresh.
void setUp();

} // namespace recognizer
