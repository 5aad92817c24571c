#pragma once

#include "engines/lineList.h"
#include "flows/recognitionReport.h"
#include "flows/stepAside.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/layout.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FailureReport;
class OffThread;
class OperationGate;
class QImage;
class QRect;

namespace recognizer {
struct Recognition;
struct RegionShot;
} // namespace recognizer
namespace screenSource {
class ScreenSource;
}

// What the user has chosen for recognitions, read as each step needs it.
struct RecognitionChoice {
    ids::Engine engine = ids::Engine::offline;
    ids::Language language = ids::Language::zhEn;
    bool copyResult = true;                      // the text goes to the clipboard too
    ids::Layout layout = ids::Layout::automatic; // the offline engines' lines as text
};

// One recognition at a time, through the gate: a region chosen in the capture
// dialog, the last region again, or a picture handed over. Each start returns
// at once; the text, the status and, unless cancelled, the finished report
// come by signal once the recognition, off the GUI thread, is done.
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
    // The lines that text was laid out from, after textRecognized.
    void linesShown(const LineList& lines, const QString& text);
    void finished(const RecognitionReport& report);
    void status(const QString& text, int timeout = 0);
    // A problem the user would not see while the window is out of view.
    void unseenProblem(const QString& title, const QString& text);

private:
    // Steps the window aside and, once the screen has settled, goes on.
    void stepAside(std::function<void(StepAside::Placement)> then);
    void captureAside(StepAside::Placement was);
    void recaptureAside(StepAside::Placement was, const QRect& region);
    void regionGrabbed(const StepAside::Placement& was, const recognizer::RegionShot& shot);
    void recognizeNow(const QImage& picture);
    void tell(const recognizer::Recognition& recognition, const RecognitionChoice& choice);

    OperationGate& m_gate;
    StepAside& m_window;
    FailureReport& m_report;
    std::function<RecognitionChoice()> m_choice;
    OffThread* m_work;
    std::unique_ptr<screenSource::ScreenSource> m_screen; // for 重新识别上次区域
};
