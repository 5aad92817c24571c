#include "translation/lingoRelay.h"

#include "platform/errorBox.h"
#include "presets/presets.h"
#include "presets/tongueTable.h"
#include "translation/translateClient.h"

namespace lingoRelay {

const QStringList tranSetup = {
    QStringLiteral("英文→中文"), QStringLiteral("中文→英文"), QStringLiteral("中文→日语"),
    QStringLiteral("日语→中文"), QStringLiteral("中文→韩语"), QStringLiteral("韩语→中文"),
};

QString googleTranEn2Cn(const QString& str, const QString& srcLanguage,
                        const QString& distLanguage) {
    try {
        const translation::TranslateClient client(presets::deployment().translateHost);
        const QString sourceCode = tongueTable::language[srcLanguage];
        const QString targetCode = tongueTable::language[distLanguage];
        return client.translate(str, sourceCode, targetCode);
    } catch (...) {
        showErrorBox(QStringLiteral("警告"), failureText);
        return failureText;
    }
}

std::pair<QString, QString> directionLanguages(const QString& label) {
    const QString arrow = QStringLiteral("→");
    const QStringList halves = label.split(arrow);
    if (halves.size() != 2)
        return {label, QString()};
    auto tableName = [](const QString& name) {
        return name == QStringLiteral("英文") ? QStringLiteral("英语") : name;
    };
    return {tableName(halves.at(0)), tableName(halves.at(1))};
}

} // namespace lingoRelay
