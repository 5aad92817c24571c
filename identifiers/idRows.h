#pragma once

#include <QString>
#include <QVector>

#include <cstddef>
#include <optional>

// The lookups every kind of identifier makes in its table of rows; a row is
// any struct with `value` (the enumerator) and `id` (its string form).
namespace ids::rows {

template <typename Row, std::size_t N>
const Row& of(const Row (&rows)[N], decltype(Row::value) value) {
    for (const Row& row : rows)
        if (row.value == value)
            return row;
    return rows[0];
}

template <typename Row, std::size_t N>
std::optional<decltype(Row::value)> byId(const Row (&rows)[N], const QString& id,
                                         Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    for (const Row& row : rows)
        if (id.compare(QLatin1String(row.id), cs) == 0)
            return row.value;
    return std::nullopt;
}

// By `label(value)`, compared exactly; values without a label never match.
template <typename Row, std::size_t N, typename Label>
std::optional<decltype(Row::value)> byLabel(const Row (&rows)[N], const QString& wanted,
                                            Label label) {
    for (const Row& row : rows) {
        const QString text = label(row.value);
        if (!text.isEmpty() && wanted == text)
            return row.value;
    }
    return std::nullopt;
}

// The values in table order, those `keep` accepts.
template <typename Row, std::size_t N, typename Keep>
QVector<decltype(Row::value)> all(const Row (&rows)[N], Keep keep) {
    QVector<decltype(Row::value)> list;
    for (const Row& row : rows)
        if (keep(row))
            list << row.value;
    return list;
}

} // namespace ids::rows
