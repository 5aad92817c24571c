#pragma once

#include "engines/lineList.h"
#include "presets/tongueTable.h"

class QString;
class QWidget;

namespace recognizer {

// Recognition language display name -> Baidu language code, in the order the
// language chooser offers them.
extern const tongueTable::LanguageTable languageDic;

// One recognition from start to finish: runs the capture dialog, saves the
// clipboard picture to the temporary file, applies the size rule and sends the
// picture to the engine named by `ocrFlag` (one of the presets::ocrName texts).
// `languageFlag` (a key of languageDic) matters only for Baidu. Always answers
// with a line list; failures show warning boxes parented to `self` and give
// emptyResult(). Must not be called again while a call is running.
LineList ocr(QWidget* self, const QString& ocrFlag, const QString& languageFlag);

// Module set-up, after presets and the HTTP layer: creates the Baidu client
// from the deployment's credentials and the request options. Calling it again
// starts both afresh.
void setUp();

} // namespace recognizer
