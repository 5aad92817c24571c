#pragma once

#include <QString>

class QWidget;

// An error box with no owner window: error icon, one OK button, blocking until
// closed. Without a GUI application (the command-line tool) the caption and
// text go to standard error instead. From a worker thread the box is shown by
// the GUI thread, and the worker waits for it to close, so boxes keep their
// order and come one at a time.
void showErrorBox(const QString& caption, const QString& text);

// A warning box over `parent`, with the same rules.
void showWarningBox(QWidget* parent, const QString& caption, const QString& text);
