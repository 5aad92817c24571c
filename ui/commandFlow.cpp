#include "ui/mainPanel.h"

#include "chord/setupUI.h"

#include <QApplication>

namespace {

// What a later start of the program may ask of this one ("veldra --capture").
// `asCapture`: refused whenever the key chord would be refused.
struct Command {
    QLatin1String name;
    bool asCapture;
    void (App::*run)();
};
const Command commands[] = {
    {QLatin1String("show"), false, &App::showFromOutside},
    {QLatin1String("capture"), true, &App::startRecognition},
    {QLatin1String("clipboard"), true, &App::recognizeClipboard},
    {QLatin1String("recapture"), true, &App::recaptureLastRegion},
};

} // namespace

bool App::readyForCapture() const {
    // A recognition runs its own event loops; a key-chord window is recording
    // the chord, not using it; any other modal box (the about box) would sit
    // under the capture dialog and take all its input.
    return !m_busy && !(m_chordWindow && m_chordWindow->isVisible()) &&
           !QApplication::activeModalWidget();
}

bool App::knowsCommand(const QString& name) {
    for (const Command& command : commands)
        if (name == command.name)
            return true;
    return false;
}

App::CommandOutcome App::runCommand(const QString& name) {
    for (const Command& command : commands) {
        if (name != command.name)
            continue;
        // Judged now, when the request arrives; run once the caller has
        // answered, since a capture runs event loops of its own.
        if (command.asCapture && !readyForCapture())
            return CommandOutcome::declined;
        QMetaObject::invokeMethod(this, command.run, Qt::QueuedConnection);
        return CommandOutcome::started;
    }
    return CommandOutcome::unknown;
}

void App::showFromOutside() {
    // During a capture the window keeps out of the picture; it comes back at the end.
    if (m_busy && !isVisible())
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
