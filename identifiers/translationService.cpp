/*
 * Maps each translation service to its id and label and back through one table, whose order is
 * also that of allServices. Enumerator and id may differ: libre is "libretranslate" and chat is
 * "openai".
 */
#include "identifiers/translationService.h"

#include "identifiers/idRows.h"

namespace ids {

namespace {

struct ServiceRow {
    TranslationService value;
    const char* id;
    const char* label; // UTF-8
};

const ServiceRow services[] = {
    {TranslationService::automatic, "auto", "自动"},
    {TranslationService::google, "google", "谷歌翻译"},
    {TranslationService::microsoft, "microsoft", "微软翻译"},
    {TranslationService::transmart, "transmart", "腾讯交互翻译"},
    {TranslationService::baidu, "baidu", "百度翻译"},
    {TranslationService::deepl, "deepl", "DeepL"},
    {TranslationService::libre, "libretranslate", "LibreTranslate"},
    {TranslationService::chat, "openai", "OpenAI 兼容接口"},
};

} // namespace

QString idOf(TranslationService service) {
    // rows::of falls back on the first row, one more reason for automatic to stay there.
    return QLatin1String(rows::of(services, service).id);
}

QString labelOf(TranslationService service) {
    return QString::fromUtf8(rows::of(services, service).label);
}

std::optional<TranslationService> serviceFromId(const QString& id) {
    return rows::byId(services, id);
}

std::optional<TranslationService> serviceFromLabel(const QString& label) {
    return rows::byLabel(services, label, [](TranslationService s) { return labelOf(s); });
}

std::optional<TranslationService> serviceFromName(const QString& name) {
    // Both lookups heed case. "DeepL" misses the id "deepl" and is then found by its label, while
    // "DEEPL" matches neither and gives nothing.
    const std::optional<TranslationService> byId = serviceFromId(name);
    return byId ? byId : serviceFromLabel(name);
}

const QVector<TranslationService>& allServices() {
    static const QVector<TranslationService> all =
        rows::all(services, [](const ServiceRow&) { return true; });
    return all;
}

} // namespace ids
