/*
 * Turns the recorded causes of a failed translation into user text at two lengths: message gives a
 * headline with reasons, brief a short line. Both fall back to lingoRelay::failureText when there
 * is no cause. Both lean on serviceOf, so a cause has to begin with the exact ids::labelOf text
 * and the full-width colon to count as naming a service.
 */
#include "translation/translationFailure.h"

#include "translation/lingoRelay.h"

#include <QStringList>

namespace translationFailure {

namespace {

const QString separator = QStringLiteral("：");

// The service a cause line names ("谷歌翻译：原因"); empty when none.
QString serviceOf(const QString& cause) {
    for (const ids::TranslationService service : ids::allServices()) {
        const QString name = ids::labelOf(service);
        // The colon is part of the match, so a cause that merely starts with the same characters
        // as a label names no service.
        if (service != ids::TranslationService::automatic && cause.startsWith(name + separator))
            return name;
    }
    return QString();
}

} // namespace

QString message(const lingoRelay::Outcome& outcome) {
    const QStringList& causes = outcome.causes;
    if (causes.isEmpty())
        return lingoRelay::failureText;
    if (causes.size() == 1) {
        const QString service = serviceOf(causes.first());
        // The separator is one UTF-16 unit: with the label "谷歌翻译" (4 units), mid(5) of "谷歌翻译：超时"
        // leaves "超时".
        const QString reason =
            service.isEmpty() ? causes.first() : causes.first().mid(service.size() + 1);
        QString headline = title;
        // A label that already ends in 翻译 gets only 失败 after it, which avoids "微软翻译 翻译失败"; a cause
        // without a service keeps the plain title.
        if (service == ids::labelOf(ids::TranslationService::google))
            headline = lingoRelay::failureText;
        else if (service.endsWith(QStringLiteral("翻译")))
            headline = QStringLiteral("%1失败").arg(service);
        else if (!service.isEmpty())
            headline = QStringLiteral("%1 翻译失败").arg(service);
        return headline + QStringLiteral("\n原因：") + reason;
    }
    QString text = QStringLiteral("%1：试过的 %2 个翻译服务都没有给出译文。")
                       .arg(ids::labelOf(ids::TranslationService::automatic))
                       .arg(causes.size());
    for (const QString& cause : causes)
        text += QStringLiteral("\n· ") + cause;
    return text;
}

QString brief(const lingoRelay::Outcome& outcome) {
    if (outcome.causes.isEmpty())
        return lingoRelay::failureText;
    if (outcome.causes.size() == 1)
        return outcome.causes.first();
    // Takes what follows the last "；", or the whole cause if it has none: "谷歌翻译：超时；证书无效" gives
    // "证书无效", and the prefix put back below makes it "谷歌翻译：证书无效".
    QString line = outcome.causes.first().section(QStringLiteral("；"), -1).trimmed();
    // The last reason of a long cause may have lost its service's name.
    const QString service = serviceOf(outcome.causes.first());
    if (!service.isEmpty() && !line.startsWith(service))
        line = service + separator + line;
    if (outcome.causes.size() > 1)
        line += QStringLiteral("（另有 %1 个翻译服务也失败）").arg(outcome.causes.size() - 1);
    return line;
}

} // namespace translationFailure
