/*
 * Runs the dialog, dropping its answer and any exception.
 */
#include "recognizer/cut.h"

#include "platform/libraryLoader.h"

namespace cut {

void capture() {
    try {
        libraryLoader::callExport(QStringLiteral("capture"), "ShowDlg");
    } catch (...) {
    }
}

} // namespace cut
