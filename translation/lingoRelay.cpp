#include "translation/lingoRelay.h"

#include "core/failureReport.h"
#include "platform/httpClient.h"
#include "presets/presets.h"
#include "presets/tongueTable.h"
#include "translation/translateClient.h"

#include <memory>

namespace lingoRelay {

const QStringList tranSetup = {
    QStringLiteral("英文→中文"), QStringLiteral("中文→英文"), QStringLiteral("中文→日语"),
    QStringLiteral("日语→中文"), QStringLiteral("中文→韩语"), QStringLiteral("韩语→中文"),
};

Outcome translate(const QString& str, const QString& srcLanguage, const QString& distLanguage) {
    Outcome outcome;
    if (str.size() > maximumLength) {
        outcome.cause = QStringLiteral("文字太长：%1 个字符，一次最多翻译 %2 个字符")
                            .arg(str.size())
                            .arg(maximumLength);
        return outcome;
    }
    std::unique_ptr<http::Operation> own;
    if (!http::currentOperation())
        own = std::make_unique<http::Operation>();
    const http::OperationScope scope(own ? own.get() : http::currentOperation());
    http::currentOperation()->limitTo(translationLimit,
                                      QStringLiteral("翻译的 %1 秒").arg(translationLimit.count()));
    try {
        const translation::TranslateClient client(presets::deployment().translateHost);
        const QString sourceCode = tongueTable::language[srcLanguage];
        const QString targetCode = tongueTable::language[distLanguage];
        outcome.text = client.translate(str, sourceCode, targetCode);
        outcome.ok = true;
    } catch (const http::Failure& e) {
        outcome.cancelled = e.kind() == http::Failure::Kind::Cancelled;
        outcome.cause = QString::fromStdString(e.what());
    } catch (const std::exception& e) {
        outcome.cause = QString::fromStdString(e.what());
    } catch (...) {
        outcome.cause = QStringLiteral("未知错误");
    }
    return outcome;
}

void reportFailure(FailureReport& report, const Outcome& outcome) {
    report.report(FailureReport::Kind::error, QStringLiteral("警告"),
                  failureText + QStringLiteral("\n原因：") + outcome.cause);
}

QString googleTranEn2Cn(const QString& str, const QString& srcLanguage, const QString& distLanguage,
                        FailureReport& report) {
    const Outcome outcome = translate(str, srcLanguage, distLanguage);
    if (outcome.ok)
        return outcome.text;
    reportFailure(report, outcome);
    return failureText;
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
