#pragma once

#include <QString>
#include <QVector>

#include <optional>

// The translation services, and 自动, the chain of them (see engine.h for
// the other kinds). Ids: auto google microsoft transmart baidu deepl
// libretranslate openai.
namespace ids {

enum class TranslationService {
    automatic, // 自动: the configured services, then the keyless ones
    google,    // 谷歌翻译
    microsoft, // 微软翻译
    transmart, // 腾讯交互翻译
    baidu,     // 百度翻译
    deepl,     // DeepL
    libre,     // LibreTranslate
    chat,      // OpenAI 兼容接口: a chat model the user runs or has an account for
};

QString idOf(TranslationService service);
QString labelOf(TranslationService service);
std::optional<TranslationService> serviceFromId(const QString& id);
std::optional<TranslationService> serviceFromLabel(const QString& label);
// An id or a label.
std::optional<TranslationService> serviceFromName(const QString& name);
// 自动 first, then every service in the order the chooser lists them.
const QVector<TranslationService>& allServices();

} // namespace ids
