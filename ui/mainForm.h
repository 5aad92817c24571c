#pragma once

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
class QToolButton;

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
    QComboBox* source = nullptr; // 源语言: 自动检测 or a language
    QToolButton* swap = nullptr; // ⇄
    QComboBox* target = nullptr;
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
    QPushButton* api = nullptr;   // 本地接口
    QPushButton* batch = nullptr; // 批量识别
    QPushButton* about = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* cancel = nullptr;

    void build(QMainWindow* window);
    // What the choosers hold, by the identifiers they carry as item data.
    ids::Engine chosenEngine() const;
    ids::Language chosenLanguage() const;
    ids::Layout chosenLayout() const;
    ids::TranslationSource chosenSource() const; // none: 自动检测
    ids::Language chosenTarget() const;
    // Source and target change places; from 自动检测 the target becomes the
    // source and `detected` the target (else, or when that is the target
    // already, the other of 中文 and 英语).
    void swapLanguages(std::optional<ids::Language> detected);
    ids::TranslationService chosenService() const;
    // Buttons off, progress and 取消 shown while an operation runs.
    void showBusy(bool busy);
};
