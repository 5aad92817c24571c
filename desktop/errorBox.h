#pragma once

#include <QString>

class QWidget;

// An error box with no owner window: error icon, one OK button, blocking until
// closed. Without a GUI application (the command-line tool) the caption and
// text go to standard error instead. Called from another thread, the box is
// queued to the GUI thread and the call returns at once: nothing waits for
// the GUI thread (work off it holds its failures, core/failureReport.h).
void showErrorBox(const QString& caption, const QString& text);

// A warning box over `parent`, with the same rules.
void showWarningBox(QWidget* parent, const QString& caption, const QString& text);
