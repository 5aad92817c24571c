#pragma once

#include <QString>

// An error box with no owner window: error icon, one OK button, blocking until
// closed. Without a GUI application (the command-line tool) the caption and
// text go to standard error instead.
void showErrorBox(const QString& caption, const QString& text);
