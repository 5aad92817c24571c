#include "recognizer/cut.h"

#include "platform/libraryLoader.h"

#include <exception>
#include <optional>

namespace cut {

namespace {

QString lastProblem;

} // namespace

Outcome launch() {
    lastProblem.clear();
    std::optional<int> answer;
    try {
        answer = libraryLoader::callExport(QStringLiteral("capture"), "ShowDlg");
    } catch (const std::exception& e) {
        lastProblem = QString::fromLocal8Bit(e.what());
        return Outcome::unavailable;
    } catch (...) {
        lastProblem = QStringLiteral("截图库出错");
        return Outcome::unavailable;
    }
    if (!answer) {
        lastProblem = libraryLoader::lastError();
        if (lastProblem.isEmpty())
            lastProblem = QStringLiteral("截图库无法加载");
        return Outcome::unavailable;
    }
    if (*answer < 0) {
        lastProblem = QStringLiteral("截图窗口打开失败");
        return Outcome::unavailable;
    }
    // Only 1 means a region was chosen: anything else must not send what the
    // clipboard happens to hold.
    return *answer == 1 ? Outcome::chosen : Outcome::cancelled;
}

QString problem() {
    return lastProblem;
}

void capture() {
    launch();
}

} // namespace cut
