#pragma once

#include <QString>
#include <QVariant>

class QMainWindow;
struct MainForm;

// The user's choices in the main window, kept in the settings so they survive
// a restart. A value that cannot be stored is said in the status bar.
namespace storedChoices {

void remember(QMainWindow* window, const QString& key, const QVariant& value);
// Puts back what was chosen last time, then stores every change.
void restore(MainForm& form, QMainWindow* window);

} // namespace storedChoices
