/*
 * Carries a recognition from its picture to its report. The picture comes from the capture dialog,
 * from the last region or from the caller; the first two begin the gate, step the window aside,
 * wait on a timer and then grab. All three meet in recognizeNow(), which runs the recognizer on
 * the worker and passes the answer to tell(). Once the gate is begun, a path that stops early must
 * end it itself; otherwise tell() does. Cancellation is asked again after each wait, because the
 * user can cancel in the meantime.
 */
#include "flows/recognitionFlow.h"

#include "core/failureReport.h"
#include "core/offThread.h"
#include "engines/codeReader.h"
#include "engines/offlineEngine.h"
#include "flows/operationGate.h"
#include "layout/layoutJson.h"
#include "layout/layoutText.h"
#include "platform/screenSource.h"
#include "presets/presets.h"
#include "recognizer/lastRegion.h"
#include "recognizer/ocr.h"
#include "recognizer/recognitionJson.h"
#include "recognizer/regionCapture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <optional>

namespace {

// After the window is hidden, the window manager and the programs beneath it
// need a moment to repaint, or the capture dialog freezes our window into
// its picture of the desktop.
constexpr int getOutOfTheWayMs = 250;

const QString recaptureTitle = QStringLiteral("重新识别上次区域");

// Whatever is not baidu or sogou gets the tencent host, the offline engines included, so ask only
// for a recognition that left the machine, as statusFor() does.
QString hostOf(ids::Engine engine) {
    const presets::Deployment& d = presets::deployment();
    if (engine == ids::Engine::baidu)
        return d.baiduHost;
    if (engine == ids::Engine::sogou)
        return d.sogouHost;
    return d.tencentHost;
}

// The order of the tests decides the wording: a cancelled recognition carries a cause too and
// would otherwise read as a failure, and a picture that is too small would read as one without
// text if it has no lines.
QString statusFor(const recognizer::Recognition& r) {
    if (r.cancelled)
        return QStringLiteral("已取消识别（%1），文本框保持原样").arg(r.cause);
    if (!r.cause.isEmpty())
        return QStringLiteral("识别失败：%1，文本框保持原样").arg(r.cause);
    if (r.tooSmall)
        return QStringLiteral("截图范围太小");
    if (!r.hasLines())
        return QStringLiteral("没有识别到文字，文本框保持原样");
    const QString where = r.leftMachine ? QStringLiteral("图片已发送到 %1").arg(hostOf(r.engine))
                                        : QStringLiteral("图片未离开本机");
    QString said = QStringLiteral("%1 识别完成，共 %2 行，用时 %3 秒，%4")
                       .arg(ids::labelOf(r.engine))
                       .arg(r.lines.size())
                       .arg(r.seconds, 0, 'f', 2)
                       .arg(where);
    // A code's text looks like any other line; say where it came from.
    if (codeReader::codeCount(r.lines) > 0)
        said += QStringLiteral("，已识别二维码/条码");
    return said;
}

} // namespace

RecognitionFlow::RecognitionFlow(OperationGate& gate, StepAside& window, FailureReport& report,
                                 std::function<RecognitionChoice()> choice, QObject* parent)
    : QObject(parent)
    , m_gate(gate)
    , m_window(window)
    , m_report(report)
    , m_choice(std::move(choice))
    , m_work(new OffThread(this)) {}

RecognitionFlow::~RecognitionFlow() = default;

void RecognitionFlow::prepare() {
    const RecognitionChoice choice = m_choice();
    if (choice.engine == ids::Engine::offline)
        offlineEngine::preloadInBackground(choice.language);
}

void RecognitionFlow::stepAside(std::function<void(StepAside::Placement)> then) {
    // The placement is the only record of how the window was, so it travels through the timer to
    // the step that calls comeBack(). If the flow is destroyed first, the timer does not fire and
    // `then` is not called.
    const StepAside::Placement was = m_window.stepAside();
    // A timer, not a wait: the window's event loop goes on meanwhile.
    QTimer::singleShot(getOutOfTheWayMs, this, [then, was] { then(was); });
}

void RecognitionFlow::capture() {
    // The gate comes before the window: when it refuses, nothing has been hidden and there is
    // nothing to undo.
    if (!m_gate.begin(QStringLiteral("正在截图……")))
        return;
    stepAside([this](StepAside::Placement was) { captureAside(was); });
}

void RecognitionFlow::captureAside(StepAside::Placement was) {
    // A close or a cancel while the screen settled: no dialog any more.
    if (m_gate.isCancelled()) {
        m_window.comeBack(was);
        emit status(QStringLiteral("已取消识别，文本框保持原样"));
        m_gate.end();
        return;
    }
    // The user's clipboard is back before anything is copied.
    const recognizer::ChosenRegion region =
        recognizer::chooseRegion([&] { m_window.comeBack(was); });
    // Asked again because the user can cancel while the dialog is open. The exits from here on do
    // not call comeBack(); that is left to the callback given to chooseRegion().
    if (region.outcome != recognizer::CaptureOutcome::chosen || m_gate.isCancelled()) {
        emit status(region.outcome == recognizer::CaptureOutcome::unavailable
                        ? QStringLiteral("截图窗口无法打开（%1），已取消识别").arg(region.problem)
                        : QStringLiteral("已取消识别，文本框保持原样"));
        m_gate.end();
        return;
    }
    // The gate ends before the warning is reported, so the operation is not held open for as long
    // as the report takes.
    if (!region.refusal.isEmpty()) {
        m_gate.end();
        refuse(region.refusal);
        return;
    }
    // A chosen region without a refusal can still lack a picture, and the optional is dereferenced
    // below.
    if (!region.picture) {
        emit status(QStringLiteral("没有得到截图，文本框保持原样"));
        m_gate.end();
        return;
    }
    recognizeNow(*region.picture);
}

void RecognitionFlow::recapture() {
    // Tested first so that the message about a missing region does not replace the status of a
    // running operation. The later begin() relies on this test and ignores its result.
    if (m_gate.busy())
        return;
    const std::optional<QRect> region = recognizer::lastRegion();
    if (!region) {
        const QString text = QStringLiteral("还没有截图区域：请先用“截图识别”选择一次区域。");
        emit status(text);
        if (!m_window.inView())
            emit unseenProblem(recaptureTitle, text);
        return;
    }
    m_gate.begin(QStringLiteral("正在截图……"));
    stepAside([this, region = *region](StepAside::Placement was) { recaptureAside(was, region); });
}

void RecognitionFlow::recaptureAside(StepAside::Placement was, const QRect& region) {
    if (m_gate.isCancelled()) {
        m_window.comeBack(was);
        emit status(QStringLiteral("已取消识别，文本框保持原样"));
        m_gate.end();
        return;
    }
    // The source stays until the next grab or the flow's end: its answer
    // comes from inside it.
    m_screen = screenSource::forSession();
    // `was` is captured by value because the answer may come after this function has returned.
    recognizer::grabRegion(*m_screen, region, [this, was](const recognizer::RegionShot& shot) {
        regionGrabbed(was, shot);
    });
}

void RecognitionFlow::regionGrabbed(const StepAside::Placement& was,
                                    const recognizer::RegionShot& shot) {
    // The window returns before any outcome is looked at, so inView() below tells how it stands
    // once restored: a window that was hidden before the recapture counts as out of view.
    m_window.comeBack(was);
    if (m_gate.isCancelled()) {
        emit status(QStringLiteral("已取消识别，文本框保持原样"));
        m_gate.end();
        return;
    }
    if (shot.picture.isNull()) {
        const QString text = QStringLiteral("无法重新截取上次的区域：") + shot.error;
        emit status(text);
        m_gate.end();
        // Out of view, the problem goes out as a signal; in view, it becomes a warning, unless a
        // close has been asked for.
        if (!m_window.inView())
            emit unseenProblem(recaptureTitle, text);
        else if (!m_gate.closeRequested())
            m_report.report(FailureReport::Kind::warning, recaptureTitle, text);
        return;
    }
    recognizeNow(shot.picture);
}

void RecognitionFlow::recognizeGiven(const QImage& picture, const QString& status) {
    // The parameter hides the signal of the same name here. If the gate refuses, the picture is
    // dropped without a message.
    if (m_gate.begin(status))
        recognizeNow(picture);
}

void RecognitionFlow::refuse(const QString& message) {
    emit status(message);
    m_report.report(FailureReport::Kind::warning, QStringLiteral("警告"), message);
}

void RecognitionFlow::recognizeNow(const QImage& picture) {
    emit status(QStringLiteral("正在识别……"));
    // Engine and language are fixed here for the worker. The completion asks m_choice again, so
    // copying and layout follow what is chosen when the answer arrives.
    const RecognitionChoice choice = m_choice();
    // The worker writes only to these two shared objects, and the completion holds them too, so
    // they outlive this function.
    auto held = std::make_shared<HeldFailures>();
    auto recognition = std::make_shared<recognizer::Recognition>();
    m_work->start(
        m_gate.operation(),
        [=] {
            *recognition = recognizer::recognize(*held, picture, choice.engine, choice.language);
        },
        [this, held, recognition](std::exception_ptr failure) {
            // Lines read before the exception are cleared, so tell() does not show part of a
            // result next to a failure.
            if (failure) {
                recognition->lines.clear();
                recognition->cause = failureText(failure);
            }
            // Told as they came, before the answer: the window's boxes.
            held->tellTo(m_report);
            tell(*recognition, m_choice());
        });
}

// Runs in a fixed order: text signals, clipboard, status, end of the gate, then `finished`.
// Receivers of `finished` therefore find this operation over and can start another.
void RecognitionFlow::tell(const recognizer::Recognition& r, const RecognitionChoice& choice) {
    // A cancelled recognition or a failure answers with nothing to show: keep
    // whatever the user had in the text area (recognised or typed).
    const bool shown = r.hasLines() || r.tooSmall;
    const LineList lines = recognizer::lineList(r);
    const QString text = layoutText::text(lines, choice.layout);
    if (shown) {
        emit textRecognized(text);
        emit linesShown(lines, text);
    }
    // The message for a picture that is too small is shown as text but not copied: hasLines()
    // keeps it from replacing the user's clipboard.
    const bool copied = choice.copyResult && r.hasLines() && !text.isEmpty();
    if (copied)
        QGuiApplication::clipboard()->setText(text);
    QString said = statusFor(r);
    // Said once: why the offline engine reads with Tesseract instead of PP-OCR.
    if (const QString notice = offlineEngine::takeNotice(); !notice.isEmpty())
        said += QStringLiteral("；") + notice;
    emit status(said);
    m_gate.end();

    // Kept in the history and announced; a cancel is neither.
    if (r.cancelled || (!shown && r.cause.isEmpty()))
        return;
    RecognitionReport report;
    report.engine = ids::labelOf(r.engine);
    report.language = ids::recognitionLabel(choice.language);
    report.picture = r.picture;
    report.json = recognitionJson::fromRecognition(r);
    layoutJson::add(report.json, r.hasLines() ? r.lines : LineList(), choice.layout);
    // With nothing shown, the cause is the failure; for a picture that is too small, the text
    // shown is. Only a real result sets text, line count and copied, which otherwise keep their
    // defaults: empty, 0 and false.
    if (!shown)
        report.failure = r.cause;
    else if (r.tooSmall)
        report.failure = text;
    else {
        report.text = text;
        report.lines = r.lines.size();
        report.copied = copied;
    }
    emit finished(report);
}
