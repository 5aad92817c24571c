#pragma once

#include "identifiers/language.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>

// Tesseract's data: the files each recognition language reads, the folder
// they are in and the Debian packages that bring them.
namespace tesseractReader {

// A recognition language whose Tesseract data is missing or unreadable. The
// message is for the user as it stands and names the Debian package to install.
class MissingData : public std::runtime_error {
public:
    explicit MissingData(const QString& message);
    QString message() const;
};

// Tesseract's language names for a recognition language (中英 →
// "eng+chi_sim", the English data first so English words keep their spaces).
// Throws std::invalid_argument for a language it has no data for (越南语).
QString tesseractLanguages(ids::Language language);

// Tesseract's names for the columns of `language`: its vertical model
// (日语 → "jpn_vert"). Throws std::invalid_argument for a language not
// written in columns.
QString verticalLanguages(ids::Language language);

// The recognition languages Tesseract reads, in the order the chooser offers them.
QVector<ids::Language> readableLanguages();

// The Debian packages whose data `language` needs and dataFolder() lacks;
// empty when it can be read. Throws std::invalid_argument like tesseractLanguages().
QStringList missingPackages(ids::Language language);

// The folder the data is read from: $TESSDATA_PREFIX, else Debian's.
QString dataFolder();

// For messages about missing data: where it was looked for, when that is not
// Debian's folder ("（识别数据目录：…）"); else nothing.
QString dataFolderNote();

// The package of the vertical model of `language` when dataFolder() lacks
// it. Throws std::invalid_argument like verticalLanguages().
QStringList missingColumnPackages(ids::Language language);

// The Debian package of Tesseract's data `tesseractName` ("chi_sim").
QString packageOf(const QString& tesseractName);

} // namespace tesseractReader
