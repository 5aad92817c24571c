#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class getChordThread;

// The small application-modal window that records a new global chord. While it
// is open, every combination pressed anywhere replaces the line edit's text;
// the button hands the text to the owner through chordSignal, 清除 asks for
// no chord at all (chordCleared), and Esc closes it without a chord. It
// stores nothing and registers nothing: both are the owner's work.
class setupUI : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(setupUI)

public:
    // Builds the window, starts its listener and shows it: the window of
    // the chord that starts a capture.
    setupUI();
    // The same for another chord, stored under `settingsKey`.
    setupUI(const QString& title, const QString& settingsKey);
    ~setupUI() override;

    // The text last taken by setChord; empty until then.
    const QString& chord() const { return m_chord; }
    getChordThread* listener() const { return m_listener.get(); }
    // Shows a note about this desktop under the line (empty: none).
    void setNotice(const QString& text);

signals:
    void chordSignal(const QString& chord);
    void chordCleared();

public slots:
    void showChord(const QString& s);
    void setChord();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    void fitSize();

    const QString m_title;
    const QString m_settingsKey;
    QString m_chord;
    QPushButton* m_button = nullptr;
    QPushButton* m_clear = nullptr;
    QLineEdit* m_text = nullptr;
    QLabel* m_notice = nullptr;
    std::unique_ptr<getChordThread> m_listener;
};
