#pragma once

#include <QString>
#include <QVector>

#include <optional>

// How the offline readers' lines become text (排版), by stable identifiers
// that the settings store and the command line accept; the labels are for
// display only.
namespace ids {

enum class Layout {
    automatic,  // 自动: the reading order, a line per row, code keeps its indentation
    paragraphs, // 合并段落: the lines of a paragraph joined
    preserve,   // 保留排版: indentation and gaps as spaces, blank lines between blocks
    table,      // 表格: cells apart by tabs, rows by line breaks
};

QString idOf(Layout layout);
QString labelOf(Layout layout);
std::optional<Layout> layoutFromId(const QString& id);
// An id or a label ("table", "表格").
std::optional<Layout> layoutFromName(const QString& name);
// In the chooser's order, 自动 first.
const QVector<Layout>& allLayouts();

} // namespace ids
