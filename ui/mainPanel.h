#pragma once

#include "platform/globalChord.h"

#include <QMainWindow>
#include <QPointer>

#include <optional>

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
    void translate();
    void openChordWindow();
    void showAbout();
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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init();
    // Each flow fills its own widgets before the stored choices are restored.
    void initRecognition(); // recognizeFlow.cpp
    void initTranslation(); // translateFlow.cpp
    void initChord();       // chordFlow.cpp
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
    bool m_busy = false; // a recognition or translation is running
    GlobalChord* m_globalChord = nullptr;
    std::optional<PendingChord> m_pendingChord; // asked of the desktop, no answer yet
    QPointer<setupUI> m_chordWindow;            // the open key-chord window, if any
};
