#include "ui/storedChoices.h"

#include "identifiers/language.h"
#include "settings/ini.h"
#include "ui/mainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <exception>
#include <optional>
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
                                                    {form.textLayout, ini::iniData.layout},
                                                    {form.translator, ini::iniData.translator}};
    // The boxes carry identifiers as item data; an identifier the list does
    // not have (a later version's) leaves the default.
    const auto choose = [](QComboBox* box, const QString& id) {
        const int index = box->findData(id);
        if (index >= 0)
            box->setCurrentIndex(index);
    };
    for (const auto& [box, key] : boxes)
        choose(box, ini::getValue(key));
    // 自动 leads the list for new users; one who ran an earlier version (its
    // window's place is kept) without choosing had 中英, and keeps it.
    if (ini::getValue(ini::iniData.language).isEmpty() &&
        !ini::value(ini::iniData.geometry).toByteArray().isEmpty())
        choose(form.language, ids::idOf(ids::Language::zhEn));
    // The pair as stored (earlier versions' direction labels were turned into
    // it when the settings were read); "auto" is 自动检测.
    const std::optional<ids::TranslationSource> source =
        ids::translationSourceFromName(ini::getValue(ini::iniData.sourceLanguage));
    const std::optional<ids::Language> target =
        ids::languageFromId(ini::getValue(ini::iniData.targetLanguage));
    if (source && target && ids::TranslationSource(*target) != *source) {
        choose(form.source, ids::sourceIdOf(*source));
        choose(form.target, ids::idOf(*target));
    }
    form.copyResult->setChecked(ini::value(ini::iniData.copyResult, true).toBool());
    form.chordLabel->setText(ini::getValue(ini::iniData.chord));
    form.translateChordLabel->setText(ini::getValue(ini::iniData.translateChord));
    window->restoreGeometry(ini::value(ini::iniData.geometry).toByteArray());

    for (const auto& [box, key] : boxes)
        QObject::connect(box, qOverload<int>(&QComboBox::currentIndexChanged), window,
                         [window, box = box, key = key] {
                             if (box->currentIndex() >= 0)
                                 remember(window, key, box->currentData());
                         });
    for (QComboBox* box : {form.source, form.target})
        QObject::connect(
            box, qOverload<int>(&QComboBox::currentIndexChanged), window, [window, &form] {
                remember(window, ini::iniData.sourceLanguage, ids::sourceIdOf(form.chosenSource()));
                remember(window, ini::iniData.targetLanguage, ids::idOf(form.chosenTarget()));
            });
    const std::pair<QCheckBox*, QString> checks[] = {{form.copyResult, ini::iniData.copyResult},
                                                     {form.closeToTray, ini::iniData.closeToTray}};
    for (const auto& [check, key] : checks)
        QObject::connect(check, &QCheckBox::toggled, window,
                         [window, key = key](bool on) { remember(window, key, on); });
}

} // namespace storedChoices
