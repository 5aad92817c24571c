#pragma once

#include "batch/batchFormat.h"
#include "batch/batchRun.h"
#include "flows/recognitionFlow.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QVector>

#include <functional>

class OperationGate;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// 批量识别: files and folders dropped on it or chosen, read several at a time
// with the main window's engine, language and layout (batchRun) while the
// window goes on; a row per picture with its state and first line, the
// chosen row's whole text below, 取消, and an export of everything as text,
// JSON lines, TSV or a searchable PDF. An online engine is asked about first
// and holds the main window's gate while it runs (one temporary file, one
// service at a time).
class BatchWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY(BatchWindow)

public:
    BatchWindow(OperationGate& gate, std::function<RecognitionChoice()> choice,
                QWidget* parent = nullptr);
    ~BatchWindow() override;

    // Adds files, folders and PDFs (a folder's pictures and PDFs, a PDF's
    // pages); says in the window what could not be added.
    void addPaths(const QStringList& paths);
    void start();
    void cancel();
    bool running() const { return m_runner != nullptr; }
    int count() const { return int(m_items.size()); }
    // Writes every result read to `path`, the outcome shown and signalled
    // (exported). A PDF is written off the GUI thread.
    void exportTo(const QString& path, batchFormat::Format format);
    void exportPdf(const QString& path);

signals:
    void finished();
    void exported(bool ok);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void chooseFiles();
    void chooseFolder();
    void clear();
    void chooseExport();
    void taken(int index, const batchRun::Result& result);
    void done();
    void showChosen();
    void refresh();
    void tell(const QString& text);
    QVector<batchRun::Result> readResults() const;

    OperationGate& m_gate;
    std::function<RecognitionChoice()> m_choice;
    RecognitionChoice m_used;
    QVector<batchItems::Item> m_items;
    QVector<batchRun::Result> m_results; // by item; an empty item name until read
    QVector<bool> m_finished;
    batchRun::Runner* m_runner = nullptr;
    bool m_holdsGate = false;
    int m_done = 0;
    int m_failed = 0;
    QVector<int> m_rows; // the running batch's items, by their rows
    QElapsedTimer m_clock;

    QTableWidget* m_table = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_addFiles = nullptr;
    QPushButton* m_addFolder = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_export = nullptr;
};
