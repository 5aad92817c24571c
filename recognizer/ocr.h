#pragma once

#include "engines/lineList.h"
#include "presets/tongueTable.h"

#include <QImage>
#include <QString>
class QWidget;

namespace recognizer {

// Recognition language display name -> Baidu language code, in the order the
// language chooser offers them.
extern const tongueTable::LanguageTable languageDic;

// One recognition from start to finish: runs the capture dialog, saves the
// clipboard picture to the temporary file, applies the size rule and sends the
// picture to the engine named by `ocrFlag` (one of the presets::ocrName texts,
// or offlineReader::engineName). `languageFlag` (a key of languageDic) matters
// for Baidu and the offline engine. Always answers
// with a line list; failures show warning boxes parented to `self` and give
// emptyResult(). Must not be called again while a call is running.
LineList ocr(QWidget* self, const QString& ocrFlag, const QString& languageFlag);

// The steps of ocr() after the capture, for a picture taken otherwise (the
// last region grabbed again): the same engines, boxes and answers.
LineList ocrPicture(QWidget* self, const QImage& picture, const QString& ocrFlag,
                    const QString& languageFlag);

// The steps of ocr() after the capture, for a picture from elsewhere (the
// command-line tool): the same temporary file, size rule and engines, but
// failures are thrown instead of shown. The temporary file is always removed.
LineList recognizePicture(const QImage& picture, const QString& ocrFlag,
                          const QString& languageFlag);

// The engine that answered the last recognition (Sogou hands small pictures to
// Baidu), and the seconds from the captured picture to the answer.
struct LastRecognition {
    QString engine;
    double seconds = 0;
    QImage picture; // the region recognised
};
const LastRecognition& lastRecognition();

// Module set-up, after presets and the HTTP layer: creates the Baidu client
// from the deployment's credentials and the request options. Calling it again
// starts both afresh.
void setUp();

} // namespace recognizer
