#pragma once

#include "screenTextPictures.h"
#include "textScore.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The screen-text bench's table, from what each reader's process printed.
namespace screenTextTable {

// Figures of one picture, or of a group of pictures, for one reader.
struct Figures {
    QString size;
    textScore::Score score;
    textScore::Cells cells;
    int empty = 0;
    double seconds = 0;
    double processor = 0;
    int pictures = 0;
    Figures& operator+=(const Figures& other);
};

struct Results {
    QHash<QString, QHash<QString, Figures>> byPicture; // "group name" -> reader -> figures
    QHash<QString, QHash<QString, Figures>> byGroup;
    QHash<QString, QStringList> summary; // reader -> the SUMMARY line's fields
    // Takes in the PICTURE and SUMMARY lines of one reader's output.
    void add(const QString& reader, const QString& output);
};

// With `perPicture`, a row per picture first; then a row per case, the
// summary of all pictures and what the columns mean.
void print(const std::vector<screenTextPictures::Picture>& set, const QStringList& readers,
           const Results& results, bool perPicture);

} // namespace screenTextTable
