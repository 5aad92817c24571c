#include "identifiers/layout.h"

namespace ids {

namespace {

struct LayoutRow {
    Layout layout;
    const char* id;
    const char* label; // UTF-8
};

const LayoutRow rows[] = {
    {Layout::automatic, "auto", "自动"},
    {Layout::paragraphs, "paragraphs", "合并段落"},
    {Layout::preserve, "preserve", "保留排版"},
    {Layout::table, "table", "表格"},
};

const LayoutRow& rowOf(Layout layout) {
    for (const LayoutRow& row : rows)
        if (row.layout == layout)
            return row;
    return rows[0];
}

} // namespace

QString idOf(Layout layout) {
    return QLatin1String(rowOf(layout).id);
}

QString labelOf(Layout layout) {
    return QString::fromUtf8(rowOf(layout).label);
}

std::optional<Layout> layoutFromId(const QString& id) {
    for (const LayoutRow& row : rows)
        if (id == QLatin1String(row.id))
            return row.layout;
    return std::nullopt;
}

std::optional<Layout> layoutFromLabel(const QString& label) {
    for (const LayoutRow& row : rows)
        if (label == QString::fromUtf8(row.label))
            return row.layout;
    return std::nullopt;
}

std::optional<Layout> layoutFromName(const QString& name) {
    if (const auto layout = layoutFromId(name))
        return layout;
    return layoutFromLabel(name);
}

const QVector<Layout>& allLayouts() {
    static const QVector<Layout> all = [] {
        QVector<Layout> out;
        for (const LayoutRow& row : rows)
            out << row.layout;
        return out;
    }();
    return all;
}

} // namespace ids
