#pragma once

#include "engines/lineList.h"
#include "flows/recognitionReport.h"
#include "flows/stepAside.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/layout.h"
#include "identifiers/translationService.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class OffThread;
class OperationGate;
namespace lingoRelay {
struct Outcome;
}
namespace recognizer {
struct Recognition;
}
namespace overlay {
class TranslationOverlay;
}

// What the user has chosen for a capture translated in place.
struct CaptureTranslateChoice {
    ids::Engine engine = ids::Engine::offline;
    ids::Language language = ids::Language::zhEn; // of recognition
    ids::TranslationSource source;                // none: 自动检测
    ids::Language target = ids::Language::zh;
    ids::TranslationService service = ids::TranslationService::automatic;
    ids::Layout layout = ids::Layout::automatic; // the offline engines' lines as text
};

// 截图翻译: a region chosen in the capture dialog, recognised, its lines
// joined into paragraphs, translated, and the translation drawn over the
// region. The overlay comes up as soon as the region is chosen and tells the
// work's progress and any failure itself; closing it during the work (Esc)
// cancels the work, and nothing further is sent.
class CaptureTranslateFlow : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(CaptureTranslateFlow)

public:
    CaptureTranslateFlow(OperationGate& gate, StepAside& window,
                         std::function<CaptureTranslateChoice()> choice, QObject* parent = nullptr);
    ~CaptureTranslateFlow() override;

    void start();

signals:
    void textRecognized(const QString& text);
    // The lines that text was laid out from, after textRecognized.
    void linesShown(const LineList& lines, const QString& text);
    // A recognition that gave text, for the history, as the recognition
    // flow reports it.
    void recognized(const RecognitionReport& report);
    void translated(const QString& text, const QString& translation);
    void status(const QString& text, int timeout = 0);

private:
    // The capture dialog's picture and where it lies on the screen (logical
    // pixels); nothing when the user cancelled or no picture came.
    struct Region {
        QImage picture;
        QRect place;
    };
    // Each step goes on from the last once it is done: the screen settled,
    // the region chosen, the recognition and the translation off the GUI
    // thread.
    void captureAside(const StepAside::Placement& was);
    std::optional<Region> chooseRegion(const StepAside::Placement& was);
    void recognise(const QImage& picture);
    void recognised(const CaptureTranslateChoice& choice,
                    const recognizer::Recognition& recognition, const QString& lastFailure);
    void showTranslation(const QString& text, const lingoRelay::Outcome& translation);
    void fail(const QString& cause);
    void stop();

    OperationGate& m_gate;
    StepAside& m_window;
    std::function<CaptureTranslateChoice()> m_choice;
    QPointer<overlay::TranslationOverlay> m_overlay;
    OffThread* m_work;
};
