#pragma once

#include <QString>

#include <memory>

// A short message outside the program's windows, for results that arrive while
// the main window is hidden or minimised.
struct Notice {
    QString title;
    QString body;
    bool failure = false;
};

class Notifier {
public:
    virtual ~Notifier() = default;
    // Never blocks; a message that no service takes is dropped.
    virtual void notify(const Notice& notice) = 0;
};

// The desktop's notification service (org.freedesktop.Notifications on the
// session bus). Where there is none, or it refuses or does not answer in
// time, `fallback` shows the message instead (the tray's balloon,
// desktop/trayNotifier.h).
std::unique_ptr<Notifier> makeDesktopNotifier(std::unique_ptr<Notifier> fallback);
