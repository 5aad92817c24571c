/*
 * Gives the text layouts their ids and labels and finds them again, from one table that also sets
 * the order of allLayouts. Ids must match in exact case here, so "Table" finds nothing.
 */
#include "identifiers/layout.h"

#include "identifiers/idRows.h"

namespace ids {

namespace {

struct LayoutRow {
    Layout value;
    const char* id;
    const char* label; // UTF-8
};

const LayoutRow layouts[] = {
    {Layout::automatic, "auto", "自动"},
    {Layout::paragraphs, "paragraphs", "合并段落"},
    {Layout::preserve, "preserve", "保留排版"},
    {Layout::table, "table", "表格"},
};

} // namespace

QString idOf(Layout layout) {
    // A value outside the table would get the first row, so automatic has to stay first.
    return QLatin1String(rows::of(layouts, layout).id);
}

QString labelOf(Layout layout) {
    return QString::fromUtf8(rows::of(layouts, layout).label);
}

std::optional<Layout> layoutFromId(const QString& id) {
    return rows::byId(layouts, id);
}

std::optional<Layout> layoutFromLabel(const QString& label) {
    return rows::byLabel(layouts, label, [](Layout l) { return labelOf(l); });
}

std::optional<Layout> layoutFromName(const QString& name) {
    const std::optional<Layout> byId = layoutFromId(name);
    return byId ? byId : layoutFromLabel(name);
}

const QVector<Layout>& allLayouts() {
    static const QVector<Layout> all = rows::all(layouts, [](const LayoutRow&) { return true; });
    return all;
}

} // namespace ids
