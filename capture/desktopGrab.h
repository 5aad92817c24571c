#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

#include "capture/selectionGeometry.h"

class QScreen;
namespace screenSource {
class ScreenSource;
}

namespace capture {

// The screens that share the desktop with the primary screen, which is the
// desktop the dialog covers.
QList<QScreen*> desktopScreens();

// A frozen picture of the whole desktop and where each screen lies on it.
// The session's screen source decides the picture's pixels: the X server's
// device pixels, or the compositor's on Wayland; everything of the dialog
// works in these "device pixels".
struct Desktop {
    QImage picture;           // null when there is none; then `error` says why
    QRect bounds;             // what the picture covers
    QList<ScreenMap> screens; // in the order of desktopScreens()
    QString error;
};

// Takes it through `source` and calls `done` with it: before returning or
// later from the event loop, as the source answers (screenSource.h); never
// once the source is gone. `done` may destroy the source.
void grabDesktop(screenSource::ScreenSource& source, std::function<void(const Desktop&)> done);

} // namespace capture
