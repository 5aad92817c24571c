#pragma once

#include <QString>

// The capture library's launcher: loads "capture", runs its ShowDlg region
// dialog and releases the library again, on every call. It depends on no
// other module of the program; recognizer::capture() is this launcher.
namespace cut {

// How the dialog ended.
enum class Outcome {
    chosen,      // ShowDlg answered 1: the region is on the clipboard
    cancelled,   // 0: Esc or a right click; the clipboard is as it was
    unavailable, // -1, or the library or its export missing, or it threw
};

// Runs the dialog and returns once it has closed; failures show nothing and
// answer `unavailable`.
Outcome launch();

// Why the last launch() was unavailable: the loader's own reason when the
// library or its export could not be loaded; empty after any other outcome.
QString problem();

// launch() with its answer left aside: every failure swallowed.
void capture();

} // namespace cut
