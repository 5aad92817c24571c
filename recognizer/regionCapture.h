#pragma once

#include "recognizer/captureLauncher.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

// The capture dialog as every capture takes it: the user's clipboard kept,
// the dialog run, a chosen region's picture taken from the clipboard and the
// region kept for 重新识别上次区域, the clipboard put back.
namespace recognizer {

struct ChosenRegion {
    CaptureOutcome outcome = CaptureOutcome::cancelled;
    QString problem;               // unavailable: why (captureProblem())
    std::optional<QImage> picture; // chosen, and a picture was on the clipboard
    std::optional<QRect> place;    // where it lies, in desktop device pixels, when the dialog said
    QString refusal;               // the picture was refused (pictureInput::Refused): why
};

// Runs the dialog; `dialogClosed` runs as soon as it has closed (the window
// comes back before the clipboard is read). Only a chosen region is read
// from the clipboard: after a cancel it holds whatever it held before, which
// the user did not choose to send. Returns with the clipboard as it was
// before the dialog.
ChosenRegion chooseRegion(const std::function<void()>& dialogClosed = {});

} // namespace recognizer
