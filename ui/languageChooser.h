#pragma once

#include <QObject>

class QComboBox;

// Keeps the recognition-language chooser in step with the engine chooser: the
// languages the engine reads, the choice kept when the engine offers it, and
// those whose data this machine lacks greyed out with a tooltip naming the
// package to install. Looks again each time the list is opened, so data
// installed meanwhile shows at once.
class LanguageChooser : public QObject {
    Q_OBJECT
public:
    LanguageChooser(QComboBox* engine, QComboBox* language);

    // Brings the language list up to date for the chosen engine.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_engine;
    QComboBox* m_language;
};
