/*
 * Takes text through layout, checks, language detection and the chain of services, and puts the
 * answer back into the shape of the original. Both public translations share run(), which works on
 * paragraphs alone: translate() splits the text before it and rebuilds the lines after it, while
 * translateParagraphs() passes its list straight in. Refusals and service failures come back as an
 * Outcome with causes, which the reporting functions turn into the user's message. The order
 * within run() matters, because detection may change both the source and the target that the
 * services are given.
 */
#include "translation/lingoRelay.h"

#include "core/failureReport.h"
#include "core/safeText.h"
#include "platform/httpClient.h"
#include "translation/chain.h"
#include "translation/languageDetect.h"
#include "translation/paragraphs.h"

#include <QElapsedTimer>

#include <memory>
#include <optional>

namespace lingoRelay {

namespace {

// A text as runs of lines between blank lines: each run becomes paragraphs,
// each blank line stays a blank line.
struct Layout {
    QStringList paragraphs;
    // "a", "b", blank, "c" gives {1, -1, 1} when a and b join into one paragraph. The positive
    // entries add up to paragraphs.size(), which rebuild() relies on.
    QList<int> shape; // per output unit: a run's paragraph count, or -1 for a blank line
};

// Splits at line feeds and drops a carriage return before them, so the rebuilt text has plain line
// feeds. A final line break leaves an empty last line, recorded as -1, and so survives the round
// trip.
Layout layoutOf(const QString& text) {
    Layout layout;
    QStringList run;
    // Does nothing for an empty run, so several blank lines in a row add no zero counts to the
    // shape.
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
    // Text that does not end in a blank line still has its last run waiting here.
    endRun();
    return layout;
}

// Walks the shape and takes translations in order. `translated` must hold an entry for each
// paragraph of the layout, since at() does not allow an index past the end.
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

// Checks come first, then detection, then sending. A refusal returns before an operation is set up
// or a service is asked.
Outcome run(const QStringList& paragraphs, ids::TranslationSource source, ids::Language target,
            ids::TranslationService service) {
    int length = 0;
    for (const QString& p : paragraphs)
        length += p.size();
    // The sum covers the paragraphs without the breaks between them. translate() has already
    // measured its whole text, so this check matters most for translateParagraphs().
    if (length > maximumLength)
        return failed(QStringLiteral("文字太长：%1 个字符，一次最多翻译 %2 个字符")
                          .arg(length)
                          .arg(maximumLength));
    // An empty source means detection and is passed over; the target is always looked up.
    for (const ids::TranslationSource& language : {source, ids::TranslationSource(target)}) {
        if (language && ids::translationLabel(*language).isEmpty())
            return failed(QStringLiteral("语言“%1”不在语言表中").arg(ids::nameOf(*language)));
    }
    std::optional<ids::Language> detected;
    if (!source) {
        // The scripts name most languages; Latin letters are left to the
        // service where it can tell them apart.
        const translation::Detected found = translation::detectLanguage(paragraphs.join(u'\n'));
        // An unsure guess is dropped: the source stays empty for the service to find, and the
        // target stays as asked.
        if (found.sure) {
            detected = found.language;
            source = found.language;
            // Translating a text into its own language would be pointless: Chinese text with
            // target zh goes to en, and Japanese text with target ja goes to zh.
            if (found.language == target)
                target = target == ids::Language::zh ? ids::Language::en : ids::Language::zh;
        }
    }
    const bool automatic = service == ids::TranslationService::automatic;
    std::vector<std::unique_ptr<translation::Translator>> order;
    if (automatic)
        order = translation::automaticOrder();
    else
        order.push_back(translation::make(service));

    Outcome outcome;
    // Set before the early return below, so blank text also reports the target in force.
    outcome.detected = detected;
    outcome.target = target;
    bool anyText = false;
    for (const QString& p : paragraphs)
        anyText = anyText || !p.trimmed().isEmpty();
    if (!anyText) { // nothing to send anywhere
        outcome.ok = true;
        outcome.paragraphs = paragraphs;
        return outcome;
    }
    std::unique_ptr<core::Operation> own;
    // A caller's operation is used when there is one, which keeps its cancellation working. `own`
    // is declared before the scope and is therefore destroyed after it.
    if (!core::currentOperation())
        own = std::make_unique<core::Operation>();
    const core::OperationScope scope(own ? own.get() : core::currentOperation());
    // The limit is set once for the whole chain, so the services tried share the time instead of
    // each getting its own.
    core::currentOperation()->limitTo(translationLimit,
                                      QStringLiteral("翻译的 %1 秒").arg(translationLimit.count()));
    // The skip window goes along only in automatic mode; a service chosen by name is run with a
    // null pointer in its place.
    const translation::ChainResult chain = translation::runChain(
        order, paragraphs, source, target, automatic ? &translation::skipWindow() : nullptr);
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

const QVector<ids::Direction>& offeredDirections() {
    // Built on the first call and shared afterwards. Each label in tranSetup must be one
    // directionFromLabel() knows, because its result is dereferenced unchecked; a new label has to
    // be added there too.
    static const QVector<ids::Direction> directions = [] {
        QVector<ids::Direction> list;
        for (const QString& label : tranSetup)
            list << *ids::directionFromLabel(label);
        return list;
    }();
    return directions;
}

Outcome translateParagraphs(const QStringList& paragraphs, ids::TranslationSource source,
                            ids::Language target, ids::TranslationService service) {
    QElapsedTimer clock;
    clock.start();
    Outcome outcome = run(paragraphs, source, target, service);
    if (outcome.ok)
        outcome.text = outcome.paragraphs.join(QLatin1Char('\n'));
    outcome.seconds = double(clock.elapsed()) / 1000;
    return outcome;
}

// The text is cleaned before it is measured, so the limit applies to what remains. The time set at
// the end replaces the one in run()'s outcome and includes the splitting and rebuilding.
Outcome translate(const QString& given, ids::TranslationSource source, ids::Language target,
                  ids::TranslationService service) {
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
    Outcome outcome = run(layout.paragraphs, source, target, service);
    // Empty or blank text has no paragraphs and is returned as it stands; rebuilding it would lose
    // the spaces within its blank lines.
    if (outcome.ok)
        outcome.text = layout.paragraphs.isEmpty() ? str : rebuild(layout, outcome.paragraphs);
    // These follow the joined paragraphs made here, not anything the caller passed in, so they are
    // not handed out.
    outcome.paragraphs.clear();
    outcome.seconds = double(clock.elapsed()) / 1000;
    return outcome;
}

QString detectionNote(const Outcome& outcome) {
    if (!outcome.detected)
        return QString();
    return QStringLiteral("自动检测：%1→%2")
        .arg(ids::translationLabel(*outcome.detected), ids::translationLabel(outcome.target));
}

// A single cause follows "原因：" on the same line; with two or more, the list starts on a line of
// its own.
QString failureMessage(const Outcome& outcome) {
    const QString causes = outcome.causes.join(QLatin1Char('\n'));
    return failureText + QStringLiteral("\n原因：") +
           (outcome.causes.size() > 1 ? QStringLiteral("\n") : QString()) + causes;
}

void reportFailure(FailureReport& report, const Outcome& outcome) {
    report.report(FailureReport::Kind::error, QStringLiteral("警告"), failureMessage(outcome));
}

Outcome translateReported(const QString& str, ids::TranslationSource source, ids::Language target,
                          FailureReport& report, ids::TranslationService service) {
    const Outcome outcome = translate(str, source, target, service);
    if (!outcome.ok)
        reportFailure(report, outcome);
    return outcome;
}

QString googleTranEn2Cn(const QString& str, const QString& srcLanguage, const QString& distLanguage,
                        FailureReport& report, ids::TranslationService service) {
    // Only the table's own names: "英文" or "英语 " is no key of it.
    const std::optional<ids::Language> source = ids::translationLanguageFromLabel(srcLanguage);
    const std::optional<ids::Language> target = ids::translationLanguageFromLabel(distLanguage);
    // When both names are unknown, the message gives the source name only.
    if (!source || !target) {
        reportFailure(
            report,
            failed(
                QStringLiteral("语言“%1”不在语言表中").arg(source ? distLanguage : srcLanguage)));
        return failureText;
    }
    const Outcome outcome = translateReported(str, *source, *target, report, service);
    // The return value alone cannot tell a failure from a translation that happens to read the
    // same; the report is what marks it.
    return outcome.ok ? outcome.text : failureText;
}

} // namespace lingoRelay
