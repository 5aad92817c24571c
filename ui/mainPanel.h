#pragma once

#include "flows/commandTable.h"
#include "ui/failureBoxes.h"
#include "ui/mainForm.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QPointer>

#include <optional>

class ApiSwitch;
class ApiWindow;
class BatchWindow;
class CaptureTranslateFlow;
class ChordFlow;
class DesktopPresence;
class OperationGate;
class PictureIntake;
class RecognitionFlow;
class RemoteRequests;
class TranslationFlow;
class WindowPlacement;
struct CaptureTranslateChoice;
struct RecognitionChoice;

// The main window: choose an engine and language, recognise a screen region,
// edit the lines, translate them, and set the global key chord. The work is
// done by its flows; the window shows it and steps aside for screen grabs.
class App : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY(App)

public:
    // Builds the window and shows it.
    App();
    ~App() override;

    using CommandOutcome = CommandTable::Outcome;
    // Commands that a later start of the program hands to this one.
    static bool knowsCommand(const QString& name);
    // Judges the command now and starts it from the event loop.
    CommandOutcome runCommand(const QString& name);
    // What other programs ask of the window (D-Bus, the local HTTP API).
    RemoteRequests& remoteRequests() { return *m_remote; }

public slots:
    void startRecognition();
    // 截图翻译: the region recognised and translated, shown in place.
    void startCaptureTranslate();
    // The last accepted region again, without the dialog.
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
    void showHistory();
    // 本地接口: the local HTTP API's settings.
    void showApiWindow();
    void showBatchWindow();
    // veldra --serve: the local HTTP API on `port` (0: the stored one), for this run.
    void serve(quint16 port);
    void showWindow();
    void toggleWindow();
    void quit();
    // Brings the window back and to the front (a plain second start).
    void showFromOutside();

signals:
    // The global chord was pressed; connected to startRecognition.
    void chordPressed();
    // Each finished recognition and translation, the window's own and other
    // programs', as JSON for those outside.
    void recognitionAnnounced(const QJsonObject& json);
    void translationAnnounced(const QJsonObject& json);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectFlows();
    void connectTray();
    void connectRemote();
    RecognitionChoice choice() const;
    CaptureTranslateChoice translateChoice() const;
    void prepareRecognition();
    bool closeHides() const;

    MainForm m_form;
    std::optional<ids::Language> m_lastDetected; // by the last 自动检测, for ⇄
    FailureBoxes m_boxes{this};
    OperationGate* m_gate = nullptr;
    WindowPlacement* m_placement = nullptr;
    RecognitionFlow* m_recognition = nullptr;
    CaptureTranslateFlow* m_captureTranslate = nullptr;
    PictureIntake* m_intake = nullptr;
    TranslationFlow* m_translation = nullptr;
    ChordFlow* m_chord = nullptr;          // starts a recognition
    ChordFlow* m_translateChord = nullptr; // starts 截图翻译
    CommandTable* m_commands = nullptr;
    DesktopPresence* m_desktop = nullptr;
    RemoteRequests* m_remote = nullptr;
    ApiSwitch* m_apiSwitch = nullptr;
    QPointer<ApiWindow> m_apiWindow;
    QPointer<BatchWindow> m_batchWindow;
    bool m_quitting = false; // 退出 from the tray: close for real
};
