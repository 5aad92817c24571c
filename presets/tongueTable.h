#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The languages translation offers: Chinese display name -> service code.
namespace tongueTable {

// An insertion-ordered map; iteration yields the table's rows in order.
class LanguageTable {
public:
    explicit LanguageTable(std::vector<std::pair<QString, QString>> rows);

    // Throws std::out_of_range for a name that is not in the table.
    const QString& operator[](const QString& name) const;
    bool contains(const QString& name) const;
    QStringList keys() const;
    int size() const { return static_cast<int>(m_rows.size()); }
    auto begin() const { return m_rows.begin(); }
    auto end() const { return m_rows.end(); }

private:
    std::vector<std::pair<QString, QString>> m_rows;
};

extern const LanguageTable language;
extern const QStringList languageList;

} // namespace tongueTable
