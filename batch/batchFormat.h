#pragma once

#include "batch/batchRun.h"
#include "identifiers/layout.h"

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

// The JSON object of one result, with its text in `layout` ("layout",
// "text", and for 表格 "table", its rows of cells); a PDF page adds "page"
// (from 1), and "textLayer": true when its text is the page's own.
QJsonObject json(const batchRun::Result& result, ids::Layout layout);

// The TSV header row, with its line break.
QString tsvHeader();

// The result in `format`, every line ending in a line break: the text in
// `layout`, nothing for a failed result in text and TSV (its cause goes
// elsewhere), the JSON line with its error. TSV rows are the lines as read.
// Text comes as it was read: callers make it safe to show.
QString formatted(const batchRun::Result& result, Format format, ids::Layout layout);

// Every result in one text: text with a "==> name <==" line before each
// picture, JSON a line each, TSV with its header.
QString all(const QVector<batchRun::Result>& results, Format format, ids::Layout layout);

} // namespace batchFormat
