#include "remote/requestOptions.h"

#include "engines/offlineEngine.h"
#include "engines/tesseractReader.h"
#include "presets/presets.h"
#include "presets/tongueTable.h"
#include "recognizer/ocr.h"
#include "translation/lingoRelay.h"

#include <QStringList>

namespace requestOptions {

namespace {

const QString engineKey = QStringLiteral("engine");
const QString languageKey = QStringLiteral("language");

QStringList engineNames() {
    return {offlineEngine::engineName, tesseractReader::engineName, presets::ocrName::baiduOcr,
            presets::ocrName::uploadReader, presets::ocrName::signedReader};
}

QString joined(const QStringList& names) {
    return names.join(QStringLiteral("、"));
}

QString textOption(const QVariantMap& options, const QString& key, const QString& fallback) {
    const auto found = options.constFind(key);
    if (found == options.constEnd())
        return fallback;
    if (found->userType() != QMetaType::QString)
        throw Refused(QStringLiteral("选项 %1 应为文字").arg(key));
    return found->toString();
}

} // namespace

Recognition recognition(const QVariantMap& options, const Recognition& defaults) {
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        if (it.key() != engineKey && it.key() != languageKey)
            throw Refused(QStringLiteral("未知的选项“%1”，可用：%2、%3")
                              .arg(it.key(), engineKey, languageKey));
    Recognition chosen;
    chosen.engine = textOption(options, engineKey, defaults.engine);
    if (!engineNames().contains(chosen.engine))
        throw Refused(QStringLiteral("未知的识别引擎“%1”，可选：%2")
                          .arg(chosen.engine, joined(engineNames())));
    const QStringList languages = recognizer::languagesFor(chosen.engine);
    // The window's language may be one the engine asked for does not read.
    const QString fallback =
        languages.contains(defaults.language) ? defaults.language : QStringLiteral("中英");
    chosen.language = textOption(options, languageKey, fallback);
    if (!languages.contains(chosen.language))
        throw Refused(QStringLiteral("%1 不认识识别语言“%2”，可选：%3")
                          .arg(chosen.engine, chosen.language, joined(languages)));
    return chosen;
}

Translation translation(const QString& text, const QString& from, const QString& to,
                        const QString& service) {
    if (text.trimmed().isEmpty())
        throw Refused(QStringLiteral("没有要翻译的文字"));
    if (text.size() > lingoRelay::maximumLength)
        throw Refused(QStringLiteral("文字太长：%1 个字符，最多 %2 个")
                          .arg(text.size())
                          .arg(lingoRelay::maximumLength));
    for (const QString& name : {from, to})
        if (!tongueTable::language.contains(name))
            throw Refused(QStringLiteral("未知的语言“%1”，可选：%2")
                              .arg(name, joined(tongueTable::language.keys())));
    const QString chosen = service.isEmpty() ? lingoRelay::autoService : service;
    if (!lingoRelay::serviceChoices().contains(chosen))
        throw Refused(QStringLiteral("未知的翻译服务“%1”，可选：%2")
                          .arg(chosen, joined(lingoRelay::serviceChoices())));
    return {text, from, to, chosen};
}

} // namespace requestOptions
