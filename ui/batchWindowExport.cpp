// 批量识别's export: every result read, as text, JSON lines, TSV or a
// searchable PDF.
#include "ui/batchWindow.h"

#include "batch/searchablePdf.h"
#include "core/safeText.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QThreadPool>

#include <optional>

// Offers the formats in a menu under the export button, then asks for a file name. The three text
// formats go to exportTo(), the PDF to exportPdf().
void BatchWindow::chooseExport() {
    QMenu menu(this);
    const struct {
        QString label;
        QString filter;
        QString suffix;
        std::optional<batchFormat::Format> format; // none: PDF
    } choices[] = {
        {QStringLiteral("文本 (.txt)"), QStringLiteral("文本 (*.txt)"), QStringLiteral(".txt"),
         batchFormat::Format::text},
        {QStringLiteral("JSON 行 (.jsonl)"), QStringLiteral("JSON 行 (*.jsonl *.json)"),
         QStringLiteral(".jsonl"), batchFormat::Format::json},
        {QStringLiteral("表格 TSV (.tsv)"), QStringLiteral("TSV (*.tsv)"), QStringLiteral(".tsv"),
         batchFormat::Format::tsv},
        {QStringLiteral("可搜索的 PDF (.pdf)"), QStringLiteral("PDF (*.pdf)"),
         QStringLiteral(".pdf"), std::nullopt},
    };
    for (const auto& choice : choices) {
        // The action keeps its own copy of the choice, so it does not depend on the loop's
        // reference.
        menu.addAction(choice.label, this, [this, choice] {
            QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出识别结果"),
                                                        QStringLiteral("识别结果") + choice.suffix,
                                                        choice.filter);
            // An empty path means the file dialog was cancelled.
            if (path.isEmpty())
                return;
            if (choice.format)
                exportTo(path, *choice.format);
            else
                exportPdf(path);
        });
    }
    menu.exec(m_export->mapToGlobal(QPoint(0, m_export->height())));
}

// Keeps list order and includes failed items, which count as finished. With m_finished {true,
// false, true} it returns results 0 and 2.
QVector<batchRun::Result> BatchWindow::readResults() const {
    QVector<batchRun::Result> results;
    for (int row = 0; row < m_results.size(); ++row)
        if (m_finished[row])
            results << m_results[row];
    return results;
}

// QSaveFile writes to a temporary file and replaces the target on commit, so a failed export
// leaves an existing file as it was.
void BatchWindow::exportTo(const QString& path, batchFormat::Format format) {
    QSaveFile out(path);
    const QByteArray bytes =
        safeText::shown(batchFormat::all(readResults(), format, m_used.layout)).toUtf8();
    // The order matters: each step runs only if the one before succeeded, and a short write is
    // never committed.
    const bool ok =
        out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    tell(ok ? QStringLiteral("已导出到 %1").arg(path)
            : QStringLiteral("无法写入 %1：%2").arg(path, out.errorString()));
    emit exported(ok);
}

// Returns before the file is written; the outcome comes later through exported(). Both buttons are
// disabled here, and the refresh() at the end sets them again from the list's state.
void BatchWindow::exportPdf(const QString& path) {
    m_export->setEnabled(false);
    m_start->setEnabled(false);
    tell(QStringLiteral("正在写入 %1…").arg(path));
    // The pictures are read again and encoded off the GUI thread.
    QThreadPool::globalInstance()->start([window = QPointer<BatchWindow>(this), path,
                                          results = readResults()] {
        QString problem;
        // An exception must not leave a pool task, so its text is carried to the GUI thread
        // instead.
        try {
            SearchablePdf::writeOf(results, path);
        } catch (const std::exception& e) {
            problem = QString::fromStdString(e.what());
        }
        // Posted to the application object because the window may be gone by now. The check and
        // the use of the pointer both happen on the GUI thread, where widgets are destroyed, so
        // the window cannot vanish between them.
        QMetaObject::invokeMethod(
            qApp,
            [window, path, problem] {
                if (!window)
                    return;
                window->tell(problem.isEmpty() ? QStringLiteral("已导出到 %1").arg(path)
                                               : QStringLiteral("无法导出 PDF：%1").arg(problem));
                window->refresh();
                emit window->exported(problem.isEmpty());
            },
            Qt::QueuedConnection);
    });
}
