/*
 * Keeps the layouts' ids and labels in a table built on first use and searches it in both
 * directions. A value without a row comes out as automatic, text without a match as nothing. Ids
 * ignore case here and labels do not.
 */
#include "layout/layoutMode.h"

namespace ids {

namespace {

struct Row {
    Layout layout;
    const char* id;
    QString label;
};

const QVector<Row>& rows() {
    static const QVector<Row> table{
        {Layout::automatic, "auto", QStringLiteral("自动")},
        {Layout::paragraphs, "paragraphs", QStringLiteral("合并段落")},
        {Layout::preserve, "preserve", QStringLiteral("保留排版")},
        {Layout::table, "table", QStringLiteral("表格")},
    };
    return table;
}

} // namespace

QString idOf(Layout layout) {
    for (const Row& row : rows())
        if (row.layout == layout)
            return QString::fromLatin1(row.id);
    return QStringLiteral("auto");
}

QString labelOf(Layout layout) {
    for (const Row& row : rows())
        if (row.layout == layout)
            return row.label;
    // Relies on automatic being the first row, to agree with the "auto" that idOf falls back on.
    return rows().front().label;
}

std::optional<Layout> layoutFromId(const QString& id) {
    for (const Row& row : rows())
        if (id.compare(QLatin1String(row.id), Qt::CaseInsensitive) == 0)
            return row.layout;
    return std::nullopt;
}

std::optional<Layout> layoutFromName(const QString& name) {
    if (const std::optional<Layout> byId = layoutFromId(name))
        return byId;
    for (const Row& row : rows())
        if (name == row.label)
            return row.layout;
    return std::nullopt;
}

const QVector<Layout>& allLayouts() {
    // Listed apart from rows(), so a new layout has to be added in both.
    static const QVector<Layout> all{Layout::automatic, Layout::paragraphs, Layout::preserve,
                                     Layout::table};
    return all;
}

} // namespace ids
