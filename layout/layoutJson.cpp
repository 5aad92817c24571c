/*
 * Puts a reading's text, in the chosen layout, into the caller's JSON object, replacing values
 * already under the same keys.
 */
#include "layout/layoutJson.h"

#include "layout/layoutText.h"

#include <QJsonArray>
#include <QJsonObject>

namespace layoutJson {

void add(QJsonObject& object, const LineList& lines, ids::Layout layout) {
    object[QStringLiteral("layout")] = ids::idOf(layout);
    object[QStringLiteral("text")] = layoutText::text(lines, layout);
    if (layout == ids::Layout::table) {
        QJsonArray rows;
        // The empty rows between blocks are kept, as empty arrays.
        for (const QStringList& row : layoutText::table(lines))
            rows.append(QJsonArray::fromStringList(row));
        object[QStringLiteral("table")] = rows;
    }
}

} // namespace layoutJson
