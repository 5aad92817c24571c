#pragma once

namespace recognizer {

// Runs the capture library's region dialog: loads "capture", calls ShowDlg,
// releases the library. Returns once the dialog has closed; every failure
// (library or export missing, failed release) is swallowed and shows nothing.
void capture();

} // namespace recognizer
