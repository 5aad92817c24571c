#pragma once

#include "identifiers/direction.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/layout.h"
#include "identifiers/translationService.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMainWindow;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The main window's widgets, built and laid out; tests find them by their
// object names.
struct MainForm {
    QComboBox* engine = nullptr;
    QComboBox* language = nullptr;
    QComboBox* textLayout = nullptr; // 排版
    QPushButton* recognize = nullptr;
    QPushButton* captureTranslate = nullptr;
    QPushButton* recapture = nullptr;
    QPushButton* clipboard = nullptr;
    QPushButton* open = nullptr;
    QPlainTextEdit* text = nullptr;
    QComboBox* direction = nullptr;
    QComboBox* translator = nullptr;
    QPushButton* translate = nullptr;
    QPlainTextEdit* result = nullptr;
    QPushButton* chordButton = nullptr;
    QLabel* chordLabel = nullptr;
    QPushButton* translateChordButton = nullptr;
    QLabel* translateChordLabel = nullptr;
    QCheckBox* copyResult = nullptr;
    QCheckBox* closeToTray = nullptr;
    QPushButton* history = nullptr;
    QPushButton* api = nullptr; // 本地接口
    QPushButton* about = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* cancel = nullptr;

    void build(QMainWindow* window);
    // What the choosers hold, by the identifiers they carry as item data.
    ids::Engine chosenEngine() const;
    ids::Language chosenLanguage() const;
    ids::Layout chosenLayout() const;
    ids::Direction chosenDirection() const;
    ids::TranslationService chosenService() const;
    // Buttons off, progress and 取消 shown while an operation runs.
    void showBusy(bool busy);
};
