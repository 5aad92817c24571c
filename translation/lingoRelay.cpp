#include "translation/lingoRelay.h"

#include "core/failureReport.h"
#include "core/safeText.h"
#include "platform/httpClient.h"
#include "presets/tongueTable.h"
#include "translation/chain.h"
#include "translation/paragraphs.h"

#include <QElapsedTimer>

#include <memory>

namespace lingoRelay {

namespace {

// A text as runs of lines between blank lines: each run becomes paragraphs,
// each blank line stays a blank line.
struct Layout {
    QStringList paragraphs;
    QList<int> shape; // per output unit: a run's paragraph count, or -1 for a blank line
};

Layout layoutOf(const QString& text) {
    Layout layout;
    QStringList run;
    auto endRun = [&] {
        if (run.isEmpty())
            return;
        const QStringList joined = translation::paragraphs(run);
        layout.paragraphs << joined;
        layout.shape << int(joined.size());
        run.clear();
    };
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty()) {
            endRun();
            layout.shape << -1;
        } else {
            run << line;
        }
    }
    endRun();
    return layout;
}

QString rebuild(const Layout& layout, const QStringList& translated) {
    QStringList lines;
    int next = 0;
    for (const int unit : layout.shape) {
        if (unit < 0) {
            lines << QString();
        } else {
            for (int i = 0; i < unit; ++i)
                lines << translated.at(next++);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

Outcome failed(const QString& cause) {
    Outcome outcome;
    outcome.causes << cause;
    outcome.cause = cause;
    return outcome;
}

Outcome run(const QStringList& paragraphs, const QString& srcLanguage, const QString& distLanguage,
            const QString& service) {
    int length = 0;
    for (const QString& p : paragraphs)
        length += p.size();
    if (length > maximumLength)
        return failed(QStringLiteral("文字太长：%1 个字符，一次最多翻译 %2 个字符")
                          .arg(length)
                          .arg(maximumLength));
    for (const QString& name : {srcLanguage, distLanguage}) {
        if (!tongueTable::language.contains(name))
            return failed(QStringLiteral("语言“%1”不在语言表中").arg(name));
    }
    std::vector<std::unique_ptr<translation::Translator>> order;
    if (service == autoService) {
        order = translation::automaticOrder();
    } else if (auto chosen = translation::makeByName(service)) {
        order.push_back(std::move(chosen));
    } else {
        return failed(QStringLiteral("没有名为“%1”的翻译服务").arg(service));
    }

    Outcome outcome;
    bool anyText = false;
    for (const QString& p : paragraphs)
        anyText = anyText || !p.trimmed().isEmpty();
    if (!anyText) { // nothing to send anywhere
        outcome.ok = true;
        outcome.paragraphs = paragraphs;
        return outcome;
    }
    std::unique_ptr<core::Operation> own;
    if (!core::currentOperation())
        own = std::make_unique<core::Operation>();
    const core::OperationScope scope(own ? own.get() : core::currentOperation());
    core::currentOperation()->limitTo(translationLimit,
                                      QStringLiteral("翻译的 %1 秒").arg(translationLimit.count()));
    const translation::ChainResult chain =
        translation::runChain(order, paragraphs, srcLanguage, distLanguage,
                              service == autoService ? &translation::skipWindow() : nullptr);
    outcome.ok = chain.ok;
    outcome.cancelled = chain.cancelled;
    outcome.paragraphs = chain.texts;
    outcome.service = chain.service;
    outcome.causes = chain.causes;
    outcome.cause = chain.causes.join(QLatin1Char('\n'));
    return outcome;
}

} // namespace

const QStringList tranSetup = {
    QStringLiteral("英文→中文"), QStringLiteral("中文→英文"), QStringLiteral("中文→日语"),
    QStringLiteral("日语→中文"), QStringLiteral("中文→韩语"), QStringLiteral("韩语→中文"),
};

QStringList serviceChoices() {
    return translation::choices();
}

Outcome translateParagraphs(const QStringList& paragraphs, const QString& srcLanguage,
                            const QString& distLanguage, const QString& service) {
    QElapsedTimer clock;
    clock.start();
    Outcome outcome = run(paragraphs, srcLanguage, distLanguage, service);
    if (outcome.ok)
        outcome.text = outcome.paragraphs.join(QLatin1Char('\n'));
    outcome.seconds = double(clock.elapsed()) / 1000;
    return outcome;
}

Outcome translate(const QString& given, const QString& srcLanguage, const QString& distLanguage,
                  const QString& service) {
    QElapsedTimer clock;
    clock.start();
    // A NUL or a terminal control in the text would cut or steer what is sent
    // and printed; the rest of the text goes as it is.
    const QString str = safeText::shown(given);
    if (str.size() > maximumLength) // before cutting it into lines
        return failed(QStringLiteral("文字太长：%1 个字符，一次最多翻译 %2 个字符")
                          .arg(str.size())
                          .arg(maximumLength));
    const Layout layout = layoutOf(str);
    Outcome outcome = run(layout.paragraphs, srcLanguage, distLanguage, service);
    if (outcome.ok)
        outcome.text = layout.paragraphs.isEmpty() ? str : rebuild(layout, outcome.paragraphs);
    outcome.paragraphs.clear();
    outcome.seconds = double(clock.elapsed()) / 1000;
    return outcome;
}

QString failureMessage(const Outcome& outcome) {
    const QString causes = outcome.causes.join(QLatin1Char('\n'));
    return failureText + QStringLiteral("\n原因：") +
           (outcome.causes.size() > 1 ? QStringLiteral("\n") : QString()) + causes;
}

void reportFailure(FailureReport& report, const Outcome& outcome) {
    report.report(FailureReport::Kind::error, QStringLiteral("警告"), failureMessage(outcome));
}

QString googleTranEn2Cn(const QString& str, const QString& srcLanguage, const QString& distLanguage,
                        FailureReport& report, const QString& service) {
    const Outcome outcome = translate(str, srcLanguage, distLanguage, service);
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
