#pragma once

#include <functional>

class QWidget;

// Runs `then` once, on the event loop's turn after `window` was first painted,
// so that work that may wait on D-Bus, the disk or the processor never holds
// back the window's first appearance. A window that is not painted within
// fallbackMs (hidden again at once, or on a platform that does not paint) gets
// it then. Never runs once the window is gone.
void afterFirstPaint(QWidget* window, std::function<void()> then, int fallbackMs = 2000);
