#pragma once

#include "engines/lineList.h"
#include "ui/recognitionReport.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class GlobalChord;
class HistoryWindow;
class Notifier;
class TrayIcon;
namespace history {
class Log;
}
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class setupUI;

// The main window: choose an engine and language, recognise a screen region,
// edit the lines, translate them, and set the global key chord.
class App : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY(App)

public:
    // Builds the window and shows it.
    App();
    ~App() override;

public slots:
    void startRecognition();
    // The last accepted region again, without the dialog (recaptureFlow.cpp).
    void recaptureLastRegion();
    // The picture on the clipboard, chosen on purpose (recaptureFlow.cpp).
    void recognizeClipboardPicture();
    void translate();
    void openChordWindow();
    void showAbout();
    // Tray and history (desktopFlow.cpp).
    void showHistory();
    void showWindow();
    void toggleWindow();
    void quit();

signals:
    // The global chord was pressed; connected to startRecognition.
    void chordPressed();
    // A recognition ended with text or with a failure (not when cancelled).
    void recognitionEnded(const RecognitionReport& report);
    // A translation of `text` was made.
    void translated(const QString& text, const QString& translation);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init();
    // Each flow fills its own widgets before the stored choices are restored.
    void initRecognition(); // recognizeFlow.cpp
    void initTranslation(); // translateFlow.cpp
    void initChord();       // chordFlow.cpp
    void initDesktop();     // desktopFlow.cpp
    // One recognition around `read`: the window out of the way (for a screen
    // capture), the lines shown and reported.
    void runRecognition(const std::function<LineList()>& read, bool outOfTheWay = true);
    // Keeps and announces a finished recognition (desktopFlow.cpp).
    void keepAndAnnounce(const RecognitionReport& report);
    bool closeHides() const; // desktopFlow.cpp
    void updateTrayChoice(); // desktopFlow.cpp
    void restoreChoices();
    void saveChoices();
    void remember(const QString& key, const QVariant& value);
    // Registers a chord from the key-chord window, then stores it.
    void acceptChord(const QString& text); // chordFlow.cpp

    QComboBox* m_engine = nullptr;
    QComboBox* m_language = nullptr;
    QPushButton* m_recognize = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QComboBox* m_direction = nullptr;
    QPushButton* m_translate = nullptr;
    QPlainTextEdit* m_result = nullptr;
    QPushButton* m_chordButton = nullptr;
    QLabel* m_chordLabel = nullptr;
    QCheckBox* m_copyResult = nullptr;
    bool m_busy = false; // a recognition or translation is running
    GlobalChord* m_globalChord = nullptr;
    QPointer<setupUI> m_chordWindow; // the open key-chord window, if any
    QCheckBox* m_closeToTray = nullptr;
    TrayIcon* m_tray = nullptr;
    std::unique_ptr<history::Log> m_history;
    QPointer<HistoryWindow> m_historyWindow;
    std::unique_ptr<Notifier> m_notifier;
    bool m_quitting = false; // 退出 from the tray: close for real
};
