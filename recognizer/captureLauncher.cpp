#include "recognizer/captureLauncher.h"

#include "platform/libraryLoader.h"

namespace recognizer {

void capture() {
    try {
        libraryLoader::callExport(QStringLiteral("capture"), "ShowDlg");
    } catch (...) {
        // The recognition goes on with whatever the clipboard holds.
    }
}

} // namespace recognizer
