#pragma once

#include "platform/notifier.h"

#include <memory>

class QSystemTrayIcon;

// The tray icon's balloon, where the desktop has no notification service;
// nothing when the icon is not shown.
std::unique_ptr<Notifier> makeTrayNotifier(QSystemTrayIcon* tray);
