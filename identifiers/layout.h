#pragma once

#include <QString>
#include <QVector>

#include <optional>

// How the offline readers' lines become text, the 排版 choice (see engine.h
// for the other kinds; layout/layoutText.h does the work). Ids: auto
// paragraphs preserve table.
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
std::optional<Layout> layoutFromLabel(const QString& label);
// An id or a label.
std::optional<Layout> layoutFromName(const QString& name);
// 自动 first, in the order the chooser lists them.
const QVector<Layout>& allLayouts();

} // namespace ids
