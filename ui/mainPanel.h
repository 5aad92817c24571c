#pragma once

#include <QMainWindow>
#include <QPointer>

class GlobalChord;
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
};
