/*
 * Fills the main window's widgets from the settings, then connects their change signals to
 * remember(), which writes each new value back. The order matters: connecting first would make the
 * restore itself trigger writes. A failed write leaves the widget as the user set it and shows the
 * reason in the status bar.
 */
#include "ui/storedChoices.h"

#include "settings/ini.h"
#include "ui/mainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <exception>
#include <utility>

namespace storedChoices {

void remember(QMainWindow* window, const QString& key, const QVariant& value) {
    // Called from signal handlers, where an exception must not escape into Qt's event loop.
    try {
        ini::setValue(key, value);
    } catch (const std::exception& e) {
        window->statusBar()->showMessage(QString::fromStdString(e.what()));
    }
}

void restore(MainForm& form, QMainWindow* window) {
    const std::pair<QComboBox*, QString> boxes[] = {{form.engine, ini::iniData.engine},
                                                    {form.language, ini::iniData.language},
                                                    {form.direction, ini::iniData.direction},
                                                    {form.translator, ini::iniData.translator}};
    // A stored name the list no longer has (an older version's) leaves the default.
    for (const auto& [box, key] : boxes) {
        // findText() gives -1 for a name not in the list, so the lists must be filled before this
        // runs.
        const int index = box->findText(ini::getValue(key));
        if (index >= 0)
            box->setCurrentIndex(index);
    }
    form.copyResult->setChecked(ini::value(ini::iniData.copyResult, true).toBool());
    form.chordLabel->setText(ini::getValue(ini::iniData.chord));
    form.translateChordLabel->setText(ini::getValue(ini::iniData.translateChord));
    // With nothing stored the array is empty, and restoreGeometry() then leaves the window as it
    // is.
    window->restoreGeometry(ini::value(ini::iniData.geometry).toByteArray());

    // The key is copied into each lambda because the array is gone once this function returns.
    for (const auto& [box, key] : boxes)
        QObject::connect(box, &QComboBox::currentTextChanged, window,
                         [window, key = key](const QString& v) { remember(window, key, v); });
    // closeToTray is only connected here; its stored state is not set by this function.
    const std::pair<QCheckBox*, QString> checks[] = {{form.copyResult, ini::iniData.copyResult},
                                                     {form.closeToTray, ini::iniData.closeToTray}};
    for (const auto& [check, key] : checks)
        QObject::connect(check, &QCheckBox::toggled, window,
                         [window, key = key](bool on) { remember(window, key, on); });
}

} // namespace storedChoices
