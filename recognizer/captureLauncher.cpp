/*
 * Runs the capture dialog and reduces its answer, or an exception, to a CaptureOutcome. The reason
 * for a failure is kept aside for captureProblem() until the next capture() clears it.
 */
#include "recognizer/captureLauncher.h"

#include "platform/libraryLoader.h"

#include <exception>
#include <optional>

namespace recognizer {

namespace {

QString problem;

} // namespace

CaptureOutcome capture() {
    problem.clear();
    std::optional<int> answer;
    try {
        answer = libraryLoader::callExport(QStringLiteral("capture"), "ShowDlg");
    } catch (const std::exception& e) {
        problem = QString::fromLocal8Bit(e.what());
        return CaptureOutcome::unavailable;
    } catch (...) {
        problem = QStringLiteral("截图库出错");
        return CaptureOutcome::unavailable;
    }
    // No value means the call was not made; this has to be tested before `answer` is dereferenced
    // below.
    if (!answer) {
        problem = libraryLoader::lastError();
        if (problem.isEmpty())
            problem = QStringLiteral("截图库无法加载");
        return CaptureOutcome::unavailable;
    }
    if (*answer < 0) {
        problem = QStringLiteral("截图窗口打开失败");
        return CaptureOutcome::unavailable;
    }
    // Only 1 means a region was chosen: anything else must not send what the
    // clipboard happens to hold.
    return *answer == 1 ? CaptureOutcome::chosen : CaptureOutcome::cancelled;
}

QString captureProblem() {
    return problem;
}

} // namespace recognizer
