#pragma once

#include "engines/lineList.h"
#include "presets/tongueTable.h"

#include <QImage>
#include <QString>

#include <chrono>

class QWidget;

namespace recognizer {

// Recognition language display name -> Baidu language code, in the order the
// language chooser offers them.
extern const tongueTable::LanguageTable languageDic;

// One recognition, with its token fetch and its retry, ends within this.
constexpr std::chrono::seconds recognitionLimit{30};

// One recognition from start to finish: runs the capture dialog and, only when
// a region was chosen, recognises the clipboard picture (recognizeImage). A
// cancelled or failed capture reads nothing and sends nothing: the answer is
// emptyResult() and lastRecognition() says it was cancelled. Must not be
// called again while a call is running.
LineList ocr(QWidget* self, const QString& ocrFlag, const QString& languageFlag);

// The steps of ocr() after the capture, for a picture the user chose: saves it
// to the temporary file, applies the size rule and sends it to the engine
// named by `ocrFlag` (one of the presets::ocrName texts, or
// offlineReader::engineName). `languageFlag` (a key of languageDic) matters for
// Baidu and the offline engine. The work runs off the calling thread while its
// event loop keeps running, within recognitionLimit, under the thread's
// http::Operation when one is bound (so it can be cancelled). Always answers
// with a line list; failures show warning boxes parented to `self`, naming the
// cause, and give emptyResult().
LineList recognizeImage(QWidget* self, const QImage& picture, const QString& ocrFlag,
                        const QString& languageFlag);

// The same for the command-line tool: failures are thrown instead of shown.
// The temporary file is always removed.
LineList recognizePicture(const QImage& picture, const QString& ocrFlag,
                          const QString& languageFlag);

// The engine that answered the last recognition (Sogou hands small pictures to
// Baidu), the seconds from the captured picture to the answer, and how it
// ended when it gave no lines.
struct LastRecognition {
    QString engine;
    double seconds = 0;
    bool cancelled = false; // by the user, in the capture dialog or later
    QString cause;          // why nothing was recognised; empty otherwise
    QImage picture;         // the picture recognised, null before one was taken
};
const LastRecognition& lastRecognition();

// Whether the picture stays on this machine with `engine` (a LastRecognition::engine).
bool keepsPicture(const QString& engine);

// Module set-up, after presets and the HTTP layer: creates the Baidu client
// from the deployment's credentials and the request options. Calling it again
// starts both afresh.
void setUp();

} // namespace recognizer
