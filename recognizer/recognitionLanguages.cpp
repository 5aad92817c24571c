#include "recognizer/ocr.h"

#include "engines/offlineEngine.h"
#include "engines/tesseractReader.h"

// The recognition languages: Baidu's codes, and what each engine reads.
namespace recognizer {

const tongueTable::LanguageTable languageDic({
    {QStringLiteral("中英"), QStringLiteral("CHN_ENG")},
    {QStringLiteral("中文"), QStringLiteral("CHN_ENG")},
    {QStringLiteral("英文"), QStringLiteral("ENG")},
    {QStringLiteral("葡萄牙语"), QStringLiteral("POR")},
    {QStringLiteral("法语"), QStringLiteral("FRE")},
    {QStringLiteral("德语"), QStringLiteral("GER")},
    {QStringLiteral("意大利语"), QStringLiteral("ITA")},
    {QStringLiteral("西班牙语"), QStringLiteral("SPA")},
    {QStringLiteral("俄语"), QStringLiteral("RUS")},
    {QStringLiteral("日语"), QStringLiteral("JAP")},
    {QStringLiteral("韩语"), QStringLiteral("KOR")},
});

QVector<ids::Language> languagesFor(ids::Engine engine) {
    if (!ids::isOnline(engine))
        return tesseractReader::readableLanguages();
    QVector<ids::Language> languages;
    for (const auto& row : languageDic)
        languages << *ids::recognitionLanguageFromLabel(row.first);
    return languages;
}

QStringList missingPackages(ids::Engine engine, ids::Language language) {
    if (ids::isOnline(engine) || !languagesFor(engine).contains(language))
        return {};
    if (engine == ids::Engine::offline)
        return offlineEngine::missingPackages(language);
    return tesseractReader::missingPackages(language);
}

} // namespace recognizer
