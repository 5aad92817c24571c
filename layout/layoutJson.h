#pragma once

#include "engines/lineList.h"
#include "identifiers/layout.h"

class QJsonObject;

// The layout's part of a recognition's JSON (veldra-ocr --json and the
// outside interfaces): its "layout" id, the "text" as that layout makes it,
// and with 表格 the "table" of rows of cells.
namespace layoutJson {

void add(QJsonObject& object, const LineList& lines, ids::Layout layout);

} // namespace layoutJson
