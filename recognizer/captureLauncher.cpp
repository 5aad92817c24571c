#include "recognizer/captureLauncher.h"

#include "platform/libraryLoader.h"

#include <optional>

namespace recognizer {

CaptureOutcome capture() {
    std::optional<int> answer;
    try {
        answer = libraryLoader::callExport(QStringLiteral("capture"), "ShowDlg");
    } catch (...) {
        return CaptureOutcome::unavailable;
    }
    if (!answer || *answer < 0)
        return CaptureOutcome::unavailable;
    // Only 1 means a region was chosen: anything else must not send what the
    // clipboard happens to hold.
    return *answer == 1 ? CaptureOutcome::chosen : CaptureOutcome::cancelled;
}

} // namespace recognizer
