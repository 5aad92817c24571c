#pragma once

#include "engines/lineList.h"

#include <QString>

class FailureReport;

// The Sogou engine: one multipart upload of the picture file.
namespace uploadReader {

// The recognised lines of the picture file at `path`. Failures of the exchange
// and unreadable answers go to `report` as an error and give emptyResult(); an
// answer of an unexpected shape is thrown (http::Failure) to the caller.
LineList ocrSougou(const QString& path, FailureReport& report);

// Two-step variant for debugging, writing to the standard output: uploads
// "1.jpg" from the working directory, then asks for the OCR of the upload's
// answer. Failures are thrown.
void post_image();
void get_content(const QString& keywords);

} // namespace uploadReader
