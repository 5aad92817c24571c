#include "identifiers/translationService.h"

namespace ids {

namespace {

struct ServiceRow {
    TranslationService service;
    const char* id;
    const char* label; // UTF-8
};

const ServiceRow rows[] = {
    {TranslationService::automatic, "auto", "自动"},
    {TranslationService::google, "google", "谷歌翻译"},
    {TranslationService::microsoft, "microsoft", "微软翻译"},
    {TranslationService::transmart, "transmart", "腾讯交互翻译"},
    {TranslationService::baidu, "baidu", "百度翻译"},
    {TranslationService::deepl, "deepl", "DeepL"},
    {TranslationService::libre, "libretranslate", "LibreTranslate"},
};

const ServiceRow& rowOf(TranslationService service) {
    for (const ServiceRow& row : rows)
        if (row.service == service)
            return row;
    return rows[0];
}

} // namespace

QString idOf(TranslationService service) {
    return QLatin1String(rowOf(service).id);
}

QString labelOf(TranslationService service) {
    return QString::fromUtf8(rowOf(service).label);
}

std::optional<TranslationService> serviceFromId(const QString& id) {
    for (const ServiceRow& row : rows)
        if (id == QLatin1String(row.id))
            return row.service;
    return std::nullopt;
}

std::optional<TranslationService> serviceFromLabel(const QString& label) {
    for (const ServiceRow& row : rows)
        if (label == QString::fromUtf8(row.label))
            return row.service;
    return std::nullopt;
}

std::optional<TranslationService> serviceFromName(const QString& name) {
    if (const auto service = serviceFromId(name))
        return service;
    return serviceFromLabel(name);
}

const QVector<TranslationService>& allServices() {
    static const QVector<TranslationService> list = [] {
        QVector<TranslationService> out;
        for (const ServiceRow& row : rows)
            out << row.service;
        return out;
    }();
    return list;
}

} // namespace ids
