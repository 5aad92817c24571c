#pragma once

#include <optional>

// "veldra --help" and "veldra --version": answered on the standard output
// before anything else starts (no settings read, no window, no display
// needed). Returns the exit status when the command line asked for one of
// them, nothing otherwise; every other argument is left to the toolkit and
// the commands.
std::optional<int> answerInfoRequest(int argc, char** argv);
