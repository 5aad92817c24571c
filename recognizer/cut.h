#pragma once

// The program's own capture launcher; the same operation as
// recognizer::capture(), kept free of every other module of the program.
namespace cut {

// Loads "capture", runs ShowDlg, releases it; every failure is swallowed.
void capture();

} // namespace cut
