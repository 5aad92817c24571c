/*
 * Runs a translation on the worker and reports it by signal. translate() begins the gate and
 * starts the work; the completion hands the shared outcome to tell(), which tells success,
 * cancellation and failure apart. Each of the three ends the gate as its last step, after the
 * signals and any error report.
 */
#include "flows/translationFlow.h"

#include "core/failureReport.h"
#include "core/offThread.h"
#include "flows/operationGate.h"
#include "translation/lingoRelay.h"
#include "translation/translationFailure.h"

namespace {

// An empty note stays empty, so the status line does not end in a bare pair of brackets.
QString noted(const lingoRelay::Outcome& outcome) {
    const QString note = lingoRelay::detectionNote(outcome);
    return note.isEmpty() ? note : QStringLiteral("（%1）").arg(note);
}

} // namespace

TranslationFlow::TranslationFlow(OperationGate& gate, FailureReport& report, QObject* parent)
    : QObject(parent)
    , m_gate(gate)
    , m_report(report)
    , m_work(new OffThread(this)) {}

TranslationFlow::~TranslationFlow() = default;

void TranslationFlow::translate(const QString& text, ids::TranslationSource source,
                                ids::Language target, ids::TranslationService service) {
    // Asked before the text is looked at, so an empty text during an operation changes no status;
    // the begin() below relies on it.
    if (m_gate.busy())
        return;
    if (text.trimmed().isEmpty()) {
        emit status(QStringLiteral("没有要翻译的文字"));
        return;
    }

    m_gate.begin(QStringLiteral("正在翻译……"));
    auto outcome = std::make_shared<lingoRelay::Outcome>();
    m_work->start(
        m_gate.operation(),
        [=] { *outcome = lingoRelay::translate(text, source, target, service); },
        [this, text, outcome](std::exception_ptr failure) {
            // An exception is added to the causes already collected, so tell() can word them
            // together.
            if (failure)
                outcome->causes << failureText(failure);
            tell(text, *outcome);
        });
}

void TranslationFlow::tell(const QString& text, const lingoRelay::Outcome& outcome) {
    if (outcome.ok) {
        // Which service answered matters when 自动 went past some of them.
        emit status(QStringLiteral("翻译完成：%1，用时 %2 秒%3")
                        .arg(outcome.service)
                        .arg(outcome.seconds, 0, 'f', 1)
                        .arg(noted(outcome)));
        emit translated(text, outcome.text);
        if (outcome.detected)
            emit detected(*outcome.detected);
    } else if (outcome.cancelled) {
        emit status(QStringLiteral("已取消翻译，翻译结果保持原样"));
    } else {
        emit status(QStringLiteral("翻译失败：%1，用时 %2 秒")
                        .arg(translationFailure::brief(outcome))
                        .arg(outcome.seconds, 0, 'f', 1));
        // During a close the failure appears in the status only.
        if (!m_gate.closeRequested())
            m_report.report(FailureReport::Kind::error, translationFailure::title,
                            translationFailure::message(outcome));
    }
    m_gate.end();
}
