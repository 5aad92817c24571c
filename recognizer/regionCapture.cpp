#include "recognizer/regionCapture.h"

#include "recognizer/clipboardKeeper.h"
#include "recognizer/lastRegion.h"
#include "recognizer/pictureInput.h"
#include "recognizer/screenshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace recognizer {

namespace {

// The capture leaves the region beside the picture on the clipboard.
std::optional<QRect> placeOnClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(regionMimeType))
        return std::nullopt;
    return parseRegion(data->data(regionMimeType));
}

} // namespace

ChosenRegion chooseRegion(const std::function<void()>& dialogClosed) {
    ChosenRegion chosen;
    ClipboardKeeper userClipboard;
    chosen.outcome = capture();
    if (dialogClosed)
        dialogClosed();
    if (chosen.outcome == CaptureOutcome::unavailable)
        chosen.problem = captureProblem();
    if (chosen.outcome != CaptureOutcome::chosen)
        return chosen;
    // Kept for 重新识别上次区域, whatever becomes of this picture.
    rememberRegionFromClipboard();
    chosen.place = placeOnClipboard();
    try {
        chosen.picture = grabClipboardPicture();
    } catch (const pictureInput::Refused& e) {
        chosen.refusal = e.message();
    }
    userClipboard.restore();
    return chosen;
}

} // namespace recognizer
