#pragma once

#include "recognizer/cut.h"

#include <QString>

namespace recognizer {

// How the capture dialog ended.
using CaptureOutcome = cut::Outcome;

// The capture library's region dialog, through the one launcher (cut):
// returns once the dialog has closed; failures show nothing and answer
// `unavailable`.
inline CaptureOutcome capture() {
    return cut::launch();
}

// Why the last capture() was unavailable; empty after any other outcome.
inline QString captureProblem() {
    return cut::problem();
}

} // namespace recognizer
