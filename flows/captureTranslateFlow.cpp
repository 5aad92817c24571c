/*
 * Captures a region of the screen, reads its text, translates it and shows the result in an
 * overlay, as a chain in which each step starts the next. start() takes the gate and a timer leads
 * to captureAside(); recognise() and recognised() then each hand work to m_work, whose second
 * callback carries the result on. Both pieces of work get the same operation from the gate, so one
 * cancel reaches either. However a run ends, it must call m_gate.end(), or begin() refuses every
 * later start.
 */
#include "flows/captureTranslateFlow.h"

#include "core/failureReport.h"
#include "core/offThread.h"
#include "flows/operationGate.h"
#include "layout/layoutText.h"
#include "layout/textPlaces.h"
#include "overlay/screenRegion.h"
#include "overlay/translationOverlay.h"
#include "recognizer/ocr.h"
#include "recognizer/recognitionJson.h"
#include "recognizer/regionCapture.h"
#include "translation/lingoRelay.h"
#include "translation/translationFailure.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <optional>

namespace {

// As for a recognition: the desktop repaints where the window was before
// the dialog freezes it.
constexpr int getOutOfTheWayMs = 250;

} // namespace

CaptureTranslateFlow::CaptureTranslateFlow(OperationGate& gate, StepAside& window,
                                           std::function<CaptureTranslateChoice()> choice,
                                           QObject* parent)
    : QObject(parent)
    , m_gate(gate)
    , m_window(window)
    , m_choice(std::move(choice))
    , m_work(new OffThread(this)) {}

CaptureTranslateFlow::~CaptureTranslateFlow() = default;

void CaptureTranslateFlow::start() {
    if (!m_gate.begin(QStringLiteral("正在截图……")))
        return;
    // An overlay left open would lie in the picture of the screen.
    overlay::TranslationOverlay::closeTransient();
    StepAside::Placement was = m_window.stepAside();
    // The translation shows over the program the user reads there, never
    // over our window.
    was.toFront = false;
    // A timer, not a wait: the window's event loop goes on meanwhile.
    QTimer::singleShot(getOutOfTheWayMs, this, [this, was] { captureAside(was); });
}

void CaptureTranslateFlow::captureAside(const StepAside::Placement& was) {
    const std::optional<Region> region = chooseRegion(was);
    if (!region) {
        m_gate.end();
        return;
    }
    // The overlay comes up at once, showing the region while it is read.
    m_overlay = new overlay::TranslationOverlay(region->place, region->picture);
    // A cancel only marks the operation. The run goes on to its next isCancelled() check, and
    // stop() there closes the overlay and frees the gate.
    connect(m_overlay, &overlay::TranslationOverlay::cancelRequested, &m_gate,
            &OperationGate::cancel);
    m_overlay->present();
    recognise(region->picture);
}

std::optional<CaptureTranslateFlow::Region>
CaptureTranslateFlow::chooseRegion(const StepAside::Placement& was) {
    // A cancel can arrive while the timer runs. The dialog, whose callback otherwise brings the
    // window back, is then never opened, so it is done here.
    if (m_gate.isCancelled()) {
        m_window.comeBack(was);
        emit status(QStringLiteral("已取消截图翻译"));
        return std::nullopt;
    }
    const recognizer::ChosenRegion chosen =
        recognizer::chooseRegion([&] { m_window.comeBack(was); });
    // A cancel given while the dialog was open discards even a region that was chosen.
    if (chosen.outcome != recognizer::CaptureOutcome::chosen || m_gate.isCancelled()) {
        emit status(
            chosen.outcome == recognizer::CaptureOutcome::unavailable
                ? QStringLiteral("截图窗口无法打开（%1），已取消截图翻译").arg(chosen.problem)
                : QStringLiteral("已取消截图翻译"));
        return std::nullopt;
    }
    if (!chosen.refusal.isEmpty()) {
        emit status(chosen.refusal);
        return std::nullopt;
    }
    const std::optional<QRect>& device = chosen.place;
    const std::optional<QImage>& picture = chosen.picture;
    if (!picture) {
        emit status(QStringLiteral("没有得到截图，已取消截图翻译"));
        return std::nullopt;
    }
    if (device)
        return Region{*picture, overlay::toLogical(*device, overlay::currentScreens())};
    QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    // With no place known, the overlay goes with its top left corner at the mouse pointer. The
    // picture counts device pixels and the overlay logical ones: at a ratio of 1.5, 600 x 300
    // becomes 400 x 200.
    return Region{*picture, QRect(QCursor::pos(), picture->size() / ratio)};
}

void CaptureTranslateFlow::recognise(const QImage& picture) {
    // Asked once per run, after the region is chosen, and handed on by value. A setting changed
    // during the dialog still counts; one changed later cannot give the translation other choices
    // than the recognition had.
    const CaptureTranslateChoice choice = m_choice();
    emit status(QStringLiteral("正在识别……"));
    // The overlay tells what went wrong: no box is shown meanwhile.
    auto failures = std::make_shared<HeldFailures>();
    auto recognition = std::make_shared<recognizer::Recognition>();
    // The first callback uses copies and shared pointers and no member of the flow, as it runs off
    // the GUI thread. Both callbacks hold the result, so it outlives this function, and the second
    // reads it once the first is done.
    m_work->start(
        m_gate.operation(),
        [=] {
            *recognition =
                recognizer::recognize(*failures, picture, choice.engine, choice.language);
        },
        [this, choice, failures, recognition](std::exception_ptr failure) {
            if (failure)
                return fail(QStringLiteral("识别失败：") + failureText(failure));
            recognised(choice, *recognition, failures->lastText());
        });
}

void CaptureTranslateFlow::recognised(const CaptureTranslateChoice& choice,
                                      const recognizer::Recognition& recognition,
                                      const QString& lastFailure) {
    if (recognition.cancelled || m_gate.isCancelled())
        return stop();
    if (!recognition.hasLines()) {
        // The most telling cause wins: a region too small, then the recognition's own cause, then
        // the last failure held back during the work, and the general message only when all of
        // these are empty.
        QString cause = recognition.cause;
        if (recognition.tooSmall)
            cause = QStringLiteral("截图范围太小");
        else if (cause.isEmpty())
            cause = lastFailure.isEmpty() ? QStringLiteral("没有识别到文字") : lastFailure;
        return fail(QStringLiteral("识别失败：") + cause);
    }
    const LineList lines = recognizer::lineList(recognition);
    const QString text = layoutText::text(lines, choice.layout);
    // Sent before the translation starts, so listeners keep the recognised text even if the
    // translation fails or is cancelled.
    emit textRecognized(text);
    emit linesShown(lines, text);
    RecognitionReport report;
    report.engine = ids::labelOf(recognition.engine);
    report.language = ids::recognitionLabel(choice.language);
    report.picture = recognition.picture;
    report.text = text;
    report.lines = int(recognition.lines.size());
    report.json = recognitionJson::fromRecognition(recognition);
    emit recognized(report);

    // Each block's paragraphs go over its own place in the overlay.
    const textPlaces::Placed placed = textPlaces::of(lines);
    // These paragraphs are what gets translated, not `text`, which follows the chosen layout.
    // Changing choice.layout therefore alters what listeners receive but not what is sent to the
    // service.
    const QStringList paragraphs = placed.paragraphs;
    if (m_overlay)
        m_overlay->setOriginal(placed);
    emit status(QStringLiteral("正在翻译……"));
    auto translation = std::make_shared<lingoRelay::Outcome>();
    m_work->start(
        m_gate.operation(),
        [=] {
            *translation = lingoRelay::translateParagraphs(paragraphs, choice.source, choice.target,
                                                           choice.service);
        },
        [this, text, translation](std::exception_ptr failure) {
            // An exception joins the other causes instead of ending the run here, so
            // showTranslation() still checks for a cancel first and reports that rather than the
            // failure.
            if (failure)
                translation->causes << failureText(failure);
            showTranslation(text, *translation);
        });
}

void CaptureTranslateFlow::showTranslation(const QString& text,
                                           const lingoRelay::Outcome& translation) {
    if (translation.cancelled || m_gate.isCancelled())
        return stop();
    // The service and the time, as 翻译 tells them.
    if (!translation.ok)
        return fail(QStringLiteral("翻译失败：%1，用时 %2 秒")
                        .arg(translationFailure::brief(translation))
                        .arg(translation.seconds, 0, 'f', 1));
    if (m_overlay)
        m_overlay->setTranslation(translation.paragraphs);
    emit translated(text, translation.text);
    const QString note = lingoRelay::detectionNote(translation);
    emit status(QStringLiteral("截图翻译完成：%1，用时 %2 秒%3")
                    .arg(translation.service)
                    .arg(translation.seconds, 0, 'f', 1)
                    .arg(note.isEmpty() ? note : QStringLiteral("（%1）").arg(note)));
    m_gate.end();
}

void CaptureTranslateFlow::stop() {
    // Cancelled from the window (取消) the overlay is still up: it goes too,
    // and may no longer cancel anything.
    if (m_overlay) {
        // The operation lives until end() below, so a cancel request sent by the closing overlay
        // would reach it and announce the cancelling again.
        m_overlay->disconnect(&m_gate);
        m_overlay->close();
    }
    emit status(QStringLiteral("已取消截图翻译"));
    m_gate.end();
}

void CaptureTranslateFlow::fail(const QString& cause) {
    // The overlay stays open to show the cause; only stop() closes it. The pointer is null once
    // the overlay is destroyed, and then the status alone tells of the failure.
    if (m_overlay)
        m_overlay->setFailure(cause);
    emit status(cause);
    m_gate.end();
}
