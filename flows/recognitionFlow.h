#pragma once

#include "flows/recognitionReport.h"
#include "flows/stepAside.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"

#include <QObject>
#include <QString>

#include <functional>

class FailureReport;
class OperationGate;
class QImage;

namespace recognizer {
struct Recognition;
}

// What the user has chosen for recognitions, read as each step needs it.
struct RecognitionChoice {
    ids::Engine engine = ids::Engine::offline;
    ids::Language language = ids::Language::zhEn;
    bool copyResult = true; // the text goes to the clipboard too
};

// One recognition at a time, through the gate: a region chosen in the capture
// dialog, the last region again, or a picture handed over. Tells the text,
// the status and, unless cancelled, the finished report.
class RecognitionFlow : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(RecognitionFlow)

public:
    RecognitionFlow(OperationGate& gate, StepAside& window, FailureReport& report,
                    std::function<RecognitionChoice()> choice, QObject* parent = nullptr);
    ~RecognitionFlow() override;

    void capture();
    void recapture();
    // A picture the user handed over; `status` says which while it is read.
    void recognizeGiven(const QImage& picture, const QString& status);
    // A picture that cannot be recognised: the status and a warning say why.
    void refuse(const QString& message);
    // Loads the offline model in the background when it is the choice, so the
    // first recognition does not wait for it.
    void prepare();

signals:
    void textRecognized(const QString& text);
    void finished(const RecognitionReport& report);
    void status(const QString& text, int timeout = 0);
    // A problem the user would not see while the window is out of view.
    void unseenProblem(const QString& title, const QString& text);

private:
    StepAside::Placement stepAside();
    void recognizeNow(const QImage& picture);
    void tell(const recognizer::Recognition& recognition, const RecognitionChoice& choice);

    OperationGate& m_gate;
    StepAside& m_window;
    FailureReport& m_report;
    std::function<RecognitionChoice()> m_choice;
};
