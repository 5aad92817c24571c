#include "capture/captureSession.h"

#include <QApplication>
#include <QThread>

// The library is unloaded after every call, so nothing of its code or data
// may stay referenced by Qt afterwards:
// - no QStringLiteral: Qt may keep a string (a font family, a cache key)
//   whose literal data would vanish with the library;
// - no QTimer::singleShot with a functor: a pending one outlives the call;
// - no registered metatypes or resources, no static objects, no exit
//   routines, no state but the flag below;
// - every object lives in the session and is destroyed before returning
//   (the clipboard's region data excepted, a QMimeData that Qt owns).
// tests/capture/tst_captureDialog checks each of these on the built library.

// The library's one export. Runs the region dialog inside the calling
// program's QApplication and returns once the user has finished (1, the
// region is on the clipboard) or cancelled (0, the clipboard is untouched);
// -1 when the dialog cannot run here. Nothing of the library outlives the
// call, so the caller may unload it straight away.
extern "C" __attribute__((visibility("default"))) int ShowDlg() {
    // A plain flag: the program's event loop keeps running under the dialog,
    // and a second capture started from it must not nest.
    static bool running = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (running || !app || QThread::currentThread() != app->thread())
        return -1;
    running = true;
    int outcome = -1;
    try {
        capture::CaptureSession session;
        outcome = session.run();
    } catch (...) {
        outcome = -1;
    }
    running = false;
    return outcome;
}
