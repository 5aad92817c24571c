/*
 * Maps names to codes by scanning a vector of pairs, which keeps the rows in the order given. The
 * shared table is built at start-up and the list of its names is copied from it.
 */
#include "presets/tongueTable.h"

#include <stdexcept>

namespace tongueTable {

LanguageTable::LanguageTable(std::vector<std::pair<QString, QString>> rows)
    : m_rows(std::move(rows)) {}

// The reference points into the table and lives as long as it does; with duplicate names the first
// row wins.
const QString& LanguageTable::operator[](const QString& name) const {
    for (const auto& row : m_rows)
        if (row.first == name)
            return row.second;
    throw std::out_of_range("language not in table: " + name.toStdString());
}

bool LanguageTable::contains(const QString& name) const {
    for (const auto& row : m_rows)
        if (row.first == name)
            return true;
    return false;
}

QStringList LanguageTable::keys() const {
    QStringList names;
    for (const auto& row : m_rows)
        names << row.first;
    return names;
}

const LanguageTable language({
    {QStringLiteral("英语"), QStringLiteral("en")},
    {QStringLiteral("中文"), QStringLiteral("zh-cn")},
    {QStringLiteral("日语"), QStringLiteral("ja")},
    {QStringLiteral("韩语"), QStringLiteral("ko")},
    {QStringLiteral("法语"), QStringLiteral("fr")},
    {QStringLiteral("俄语"), QStringLiteral("ru")},
    {QStringLiteral("西班牙语"), QStringLiteral("es")},
    {QStringLiteral("越南语"), QStringLiteral("vi")},
    {QStringLiteral("意大利语"), QStringLiteral("it")},
    {QStringLiteral("挪威语"), QStringLiteral("no")},
    {QStringLiteral("藏语"), QStringLiteral("bo")},
    {QStringLiteral("维吾尔语"), QStringLiteral("ug")},
    {QStringLiteral("壮语"), QStringLiteral("za")},
    {QStringLiteral("泰语"), QStringLiteral("th")},
    {QStringLiteral("乌克兰语"), QStringLiteral("uk")},
    {QStringLiteral("德语"), QStringLiteral("de")},
    {QStringLiteral("葡萄牙语"), QStringLiteral("pt")},
    {QStringLiteral("芬兰语"), QStringLiteral("fi")},
});

// Has to stay below `language`: objects in one source file are initialised in order of definition,
// so placed above it this would read a table not yet built.
const QStringList languageList = language.keys();

} // namespace tongueTable
