#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class ThumbnailDelegate;
namespace history {
class Log;
}

// The recognition history: searched as one types, newest first; copy an
// entry, delete one or all; the history's own settings.
class HistoryWindow : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(HistoryWindow)

public:
    // `log` must outlive the window.
    explicit HistoryWindow(history::Log& log, QWidget* parent = nullptr);
    ~HistoryWindow() override;

public slots:
    // Reads the entries again (after a new recognition, say).
    void refresh();

private:
    void showSelected();
    void copySelected();
    void deleteSelected();
    void deleteAll();
    void report(const QString& message);
    qint64 selectedId() const;

    history::Log& m_log;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    ThumbnailDelegate* m_thumbnails = nullptr;
    QPlainTextEdit* m_detail = nullptr;
    QString m_shown; // what m_detail holds
    QPushButton* m_copy = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
    QCheckBox* m_enabled = nullptr;
    QSpinBox* m_limit = nullptr;
    QLabel* m_status = nullptr;
};
