/*
 * Maps a recognition language to Tesseract data names, and those names to files on disk and Debian
 * packages. One table holds the names; the vertical model is derived from a row's names, not
 * listed separately. The checks for missing data look for a .traineddata file per name in
 * dataFolder(), which is worked out anew on each call, so a changed environment variable takes
 * effect at the next one.
 */
#include "engines/tesseractData.h"

#include <QFileInfo>

namespace tesseractReader {

namespace {

// Tesseract's data for each recognition language, in chooser order. Korean
// alone read the Latin words of Korean screen text as digits ("--auto" as
// "--31410"): with English after it, 9.3 % CER on catalogue lines against 22.5 %.
struct DataNames {
    ids::Language language;
    // Names joined by "+", which missingPackages() splits again to check one file for each.
    const char* tesseract;
};
// 自动 reads as 中英 first: its lines in other scripts are read again.
const DataNames languages[] = {
    {ids::Language::automatic, "eng+chi_sim"},
    {ids::Language::zhEn, "eng+chi_sim"},
    {ids::Language::zh, "chi_sim"},
    {ids::Language::zhHant, "chi_tra"},
    {ids::Language::en, "eng"},
    {ids::Language::pt, "por"},
    {ids::Language::fr, "fra"},
    {ids::Language::de, "deu"},
    {ids::Language::it, "ita"},
    {ids::Language::es, "spa"},
    {ids::Language::ru, "rus"},
    {ids::Language::ja, "jpn"},
    {ids::Language::ko, "kor+eng"},
};

const QString debianDataFolder = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");

} // namespace

QString packageOf(const QString& tesseractName) {
    // Package names take hyphens where data names have underscores: "chi_sim" gives
    // "tesseract-ocr-chi-sim".
    return QStringLiteral("tesseract-ocr-") + QString(tesseractName).replace(u'_', u'-');
}

MissingData::MissingData(const QString& message)
    : std::runtime_error(message.toStdString()) {}

QString MissingData::message() const {
    return QString::fromStdString(what());
}

QString tesseractLanguages(ids::Language language) {
    for (const DataNames& row : languages) {
        if (row.language == language)
            return QString::fromLatin1(row.tesseract);
    }
    // Reached only by a language without a row in the table.
    throw std::invalid_argument("not a recognition language: " + ids::idOf(language).toStdString());
}

QString verticalLanguages(ids::Language language) {
    // Works on the joined names, so 自动 with "eng+chi_sim" gives "chi_sim_vert", while "eng" alone
    // matches nothing and throws.
    const QString horizontal = tesseractLanguages(language);
    if (horizontal.contains(QStringLiteral("jpn")))
        return QStringLiteral("jpn_vert");
    if (horizontal.contains(QStringLiteral("chi_tra")))
        return QStringLiteral("chi_tra_vert");
    if (horizontal.contains(QStringLiteral("chi_sim")))
        return QStringLiteral("chi_sim_vert");
    throw std::invalid_argument("no vertical data for " + ids::idOf(language).toStdString());
}

QVector<ids::Language> readableLanguages() {
    QVector<ids::Language> list;
    // The table's order is the chooser's, so moving a row moves the entry there.
    for (const DataNames& row : languages)
        list << row.language;
    return list;
}

QStringList missingPackages(ids::Language language) {
    const QString folder = dataFolder();
    QStringList missing;
    for (const QString& part : tesseractLanguages(language).split(u'+')) {
        // Only the file's presence is tested; a damaged file passes here and shows up when
        // loadLocked() calls Init().
        if (!QFileInfo(folder + u'/' + part + QStringLiteral(".traineddata")).isFile())
            missing << packageOf(part);
    }
    return missing;
}

QString dataFolderNote() {
    const QString folder = dataFolder();
    return folder == debianDataFolder ? QString()
                                      : QStringLiteral("（识别数据目录：%1）").arg(folder);
}

QStringList missingColumnPackages(ids::Language language) {
    // Comes first so that a language without columns throws before the disk is looked at.
    const QString name = verticalLanguages(language);
    if (QFileInfo(dataFolder() + u'/' + name + QStringLiteral(".traineddata")).isFile())
        return {};
    return {packageOf(name)};
}

QString dataFolder() {
    const QString fromEnvironment = qEnvironmentVariable("TESSDATA_PREFIX");
    // Unset and empty count alike.
    if (fromEnvironment.isEmpty())
        return debianDataFolder;
    // A relative path is resolved against the working directory, so messages show the full folder.
    return QFileInfo(fromEnvironment).absoluteFilePath();
}

} // namespace tesseractReader
