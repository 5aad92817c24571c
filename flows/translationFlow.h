#pragma once

#include "identifiers/language.h"
#include "identifiers/translationService.h"

#include <QObject>
#include <QString>

class FailureReport;
class OffThread;
class OperationGate;
namespace lingoRelay {
struct Outcome;
}

// One translation at a time, through the gate, off the GUI thread: translate()
// returns at once and the answer comes by signal. A failure keeps the previous
// translation: the cause goes to the status and the report.
class TranslationFlow : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(TranslationFlow)

public:
    TranslationFlow(OperationGate& gate, FailureReport& report, QObject* parent = nullptr);
    ~TranslationFlow() override;

    // `source` none: 自动检测.
    void translate(const QString& text, ids::TranslationSource source, ids::Language target,
                   ids::TranslationService service);

signals:
    void translated(const QString& text, const QString& translation);
    // 自动检测 found the text's language from its scripts.
    void detected(ids::Language language);
    void status(const QString& text, int timeout = 0);

private:
    void tell(const QString& text, const lingoRelay::Outcome& outcome);

    OperationGate& m_gate;
    FailureReport& m_report;
    OffThread* m_work;
};
