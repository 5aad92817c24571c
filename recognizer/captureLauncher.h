#pragma once

#include <QString>

namespace recognizer {

// How the capture dialog ended.
enum class CaptureOutcome {
    chosen,      // ShowDlg answered 1: the region is on the clipboard
    cancelled,   // 0: Esc or a right click; the clipboard is as it was
    unavailable, // -1, or the library or its export missing, or it threw
};

// Runs the capture library's region dialog: loads "capture", calls ShowDlg,
// releases the library. Returns once the dialog has closed; failures show
// nothing and answer `unavailable`.
CaptureOutcome capture();

// Why the last capture() was unavailable: the loader's own reason when the
// library or its export could not be loaded; empty after any other outcome.
QString captureProblem();

} // namespace recognizer
