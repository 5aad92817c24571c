#pragma once

#include "platform/globalChord.h"
#include "ui/recognitionReport.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class HistoryWindow;
class Notifier;
class TrayIcon;
namespace history {
class Log;
}
class QImage;
class QMimeData;
class QProgressBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class setupUI;

namespace http {
class Operation;
}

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
    // Recognises the picture the user chose on purpose: the one on the
    // clipboard, a picture file (by dialog or by path). Ignored while an
    // operation runs, as the chord and the buttons are.
    void recognizeClipboard();
    void openPicture();
    void recognizeFile(const QString& path);
    void translate();
    // Cancels the recognition or translation that is running, if any.
    void cancelOperation();
    void openChordWindow();
    void showAbout();
    // Tray and history (desktopFlow.cpp).
    void showHistory();
    void showWindow();
    void toggleWindow();
    void quit();
    // Brings the window back and to the front (a plain second start).
    void showFromOutside(); // commandFlow.cpp

public:
    // Commands that a later start of the program hands to this one.
    enum class CommandOutcome { started, declined, unknown };
    static bool knowsCommand(const QString& name);
    // Judges the command now and starts it from the event loop.
    CommandOutcome runCommand(const QString& name);

signals:
    // The global chord was pressed; connected to startRecognition.
    void chordPressed();
    // A recognition ended with text or with a failure (not when cancelled).
    void recognitionEnded(const RecognitionReport& report);
    // A translation of `text` was made.
    void translated(const QString& text, const QString& translation);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    // The busy state: buttons off, progress and 取消 shown, a fresh operation
    // to cancel. endOperation() closes the window if a close came meanwhile.
    void beginOperation(const QString& status);
    void endOperation();
    void recognizeNow(const QImage& picture); // recognizeFlow.cpp
    void recognizeFileBytes(const QByteArray& nativePath);
    void refusePicture(const QString& message);
    bool acceptsDrop(const QMimeData* data) const;
    void dropPicture(const QMimeData* data);
    // Each flow fills its own widgets before the stored choices are restored.
    void initRecognition(); // recognizeFlow.cpp
    void initTranslation(); // translateFlow.cpp
    void initChord();       // chordFlow.cpp
    void initDesktop();     // desktopFlow.cpp
    // Hides the window for a screen grab and brings it back as it was: shown,
    // minimised, or hidden (started from the tray, the chord or a command).
    struct WindowState {
        bool shown = false;
        bool minimized = false;
    };
    WindowState getOutOfTheWay();          // recognizeFlow.cpp
    void comeBack(const WindowState& was); // recognizeFlow.cpp
    // Keeps and announces a finished recognition (desktopFlow.cpp).
    void keepAndAnnounce(const RecognitionReport& report);
    bool closeHides() const; // desktopFlow.cpp
    void updateTrayChoice(); // desktopFlow.cpp
    void restoreChoices();
    void saveChoices();
    void remember(const QString& key, const QVariant& value);
    // A chord to register: from the key-chord window (stored once it
    // works), or the stored one at start.
    struct PendingChord {
        QString text;
        QString previous;
        bool fromWindow;
    };
    // Registers a chord from the key-chord window, then stores it.
    void acceptChord(const QString& text);                                       // chordFlow.cpp
    void registerChord(const PendingChord& request);                             // chordFlow.cpp
    void settleChord(const PendingChord& request, GlobalChord::Outcome outcome); // chordFlow.cpp
    // What the key-chord window says about this desktop; empty on X11.
    QString chordNotice() const; // chordFlow.cpp
    // Whether the chord or a command may start a capture now.
    bool readyForCapture() const; // commandFlow.cpp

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
    QPushButton* m_recapture = nullptr;
    QPushButton* m_clipboard = nullptr;
    QPushButton* m_open = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_busy = false; // a recognition or translation is running
    bool m_closeRequested = false;
    std::unique_ptr<http::Operation> m_operation;
    GlobalChord* m_globalChord = nullptr;
    std::optional<PendingChord> m_pendingChord; // asked of the desktop, no answer yet
    QPointer<setupUI> m_chordWindow;            // the open key-chord window, if any
    QCheckBox* m_closeToTray = nullptr;
    TrayIcon* m_tray = nullptr;
    std::unique_ptr<history::Log> m_history;
    QPointer<HistoryWindow> m_historyWindow;
    std::unique_ptr<Notifier> m_notifier;
    bool m_quitting = false; // 退出 from the tray: close for real
};
