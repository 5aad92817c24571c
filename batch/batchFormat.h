#pragma once

#include "batch/batchRun.h"

#include <QJsonObject>
#include <QString>

// A batch's results as text: the lines alone, a JSON object a picture (the
// object of `veldra-ocr --json`), or tab-separated rows a line.
namespace batchFormat {

enum class Format { text, json, tsv };

// "text", "json", "tsv"; nothing for another name.
std::optional<Format> formatFromName(const QString& name);
// The suffix of a result written beside its picture: ".txt", ".json", ".tsv".
QString suffix(Format format);

// The JSON object of one result; a PDF page adds "page" (from 1), and
// "textLayer": true when its text is the page's own.
QJsonObject json(const batchRun::Result& result);

// The TSV header row, with its line break.
QString tsvHeader();

// The result in `format`, every line ending in a line break: nothing for a
// failed result in text and TSV (its cause goes elsewhere), the JSON line
// with its error. Text comes as it was read: callers make it safe to show.
QString formatted(const batchRun::Result& result, Format format);

} // namespace batchFormat
