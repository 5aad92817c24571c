#include "cli/batchCommand.h"

#include "batch/batchItems.h"
#include "batch/batchRun.h"
#include "batch/searchablePdf.h"
#include "cli/terminalProgress.h"
#include "core/failureReport.h"
#include "core/safeText.h"
#include "platform/localFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <cstdio>
#include <optional>

namespace batchCommand {

namespace {

QByteArray readStandardInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return input.readAll();
}

// Where a result goes beside its picture: the picture's own name with the
// format's suffix, so that a.png and a.jpg never share one.
QByteArray besidePath(const batchItems::Item& item, batchFormat::Format format) {
    return item.nativePath + batchFormat::suffix(format).toLatin1();
}

// Whether anything stands at the path: a link counts, even one that leads
// nowhere, since writing there would write where it leads.
bool standsThere(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Why the searchable PDF cannot go to `path`; empty when it can. It is
// written through Qt's save file, which follows a link: a link is never
// written to, and without --overwrite nothing there is replaced.
QString pdfTargetProblem(const QString& path, bool overwrite) {
    if (!overwrite && standsThere(path))
        return QStringLiteral("%1 已存在，未覆盖（--overwrite 可覆盖）").arg(safeText::name(path));
    if (QFileInfo(path).isSymLink())
        return QStringLiteral("%1 是符号链接，不写到它指向的文件").arg(safeText::name(path));
    return QString();
}

// The output of one run: results arrive in any order and are told in the
// order given; with --beside the text of one picture or one PDF collects
// until its last page.
class Printer {
public:
    Printer(const Options& options, TerminalProgress& progress)
        : m_options(options)
        , m_progress(progress) {}

    void complain(const QString& text) {
        m_progress.say(shownCause(QStringLiteral("veldra-ocr: ") + text));
    }

    void take(int index, const batchRun::Result& result) {
        m_waiting.insert(index, result);
        while (m_waiting.contains(m_next))
            tell(m_waiting.take(m_next++));
    }

    void finish() {
        flushBeside();
        if (m_pdf && !m_options.pdf.isEmpty()) {
            // Something may have been put there while the batch ran.
            if (const QString problem = pdfTargetProblem(m_options.pdf, m_options.overwrite);
                !problem.isEmpty()) {
                complain(problem);
                m_failed = true;
                return;
            }
            try {
                m_pdf->write(m_options.pdf);
            } catch (const std::exception& e) {
                complain(QString::fromStdString(e.what()));
                m_failed = true;
            }
        }
    }

    bool failed() const { return m_failed; }
    void markFailed() { m_failed = true; }
    void wantPdf() { m_pdf = std::make_unique<SearchablePdf>(); }
    void setCount(int count) { m_count = count; }

private:
    void tell(const batchRun::Result& result) {
        for (const QString& note : result.notes)
            complain(note);
        if (!result.ok()) {
            complain(result.error);
            m_failed = true;
        }
        if (m_pdf) {
            try {
                m_pdf->add(result);
            } catch (const std::exception& e) {
                complain(QString::fromStdString(e.what()));
                m_failed = true;
                m_pdf.reset();
            }
        }
        const QString text = batchFormat::formatted(result, m_options.format, m_options.layout);
        if (m_options.beside && !result.item.nativePath.isEmpty()) {
            if (m_besideItem.nativePath != result.item.nativePath)
                flushBeside();
            m_besideItem = result.item;
            if (result.item.isPdfPage() && m_options.format == batchFormat::Format::text &&
                result.item.page > 0)
                m_beside += u'\f';
            m_beside += text;
            m_besideRead = m_besideRead || result.ok();
            return;
        }
        if (m_count > 1 && m_options.format == batchFormat::Format::text)
            print(QStringLiteral("==> %1 <==\n").arg(result.item.shownName()));
        print(text);
    }

    void print(const QString& text) {
        if (text.isEmpty())
            return;
        m_progress.hide();
        std::fputs(qUtf8Printable(safeText::shown(text)), stdout);
        std::fflush(stdout);
    }

    void flushBeside() {
        if (m_besideItem.nativePath.isEmpty())
            return;
        const QByteArray path = besidePath(m_besideItem, m_options.format);
        if (m_besideRead) {
            QString content = m_beside;
            if (m_options.format == batchFormat::Format::tsv)
                content.prepend(batchFormat::tsvHeader());
            try {
                localFiles::writeUserFile(path, safeText::shown(content).toUtf8(),
                                          m_options.overwrite);
            } catch (const localFiles::Failure& e) {
                complain(QStringLiteral("无法写入 %1：%2")
                             .arg(safeText::name(QFile::decodeName(path)),
                                  QString::fromStdString(e.what())));
                m_failed = true;
            }
        }
        m_besideItem = {};
        m_beside.clear();
        m_besideRead = false;
    }

    const Options& m_options;
    TerminalProgress& m_progress;
    QMap<int, batchRun::Result> m_waiting;
    int m_next = 0;
    int m_count = 0;
    bool m_failed = false;
    std::unique_ptr<SearchablePdf> m_pdf;
    batchItems::Item m_besideItem;
    QString m_beside;
    bool m_besideRead = false;
};

} // namespace

int run(const Options& options) {
    batchItems::Listing listing =
        batchItems::list(options.arguments, options.patterns, readStandardInput);
    TerminalProgress progress(int(listing.items.size()));
    Printer printer(options, progress);
    for (const QString& problem : qAsConst(listing.problems)) {
        printer.complain(problem);
        printer.markFailed();
    }
    // Nothing the user has is replaced unless they said so: a picture whose
    // result file exists is not read.
    if (!options.overwrite) {
        QVector<batchItems::Item> kept;
        QSet<QByteArray> refused;
        for (const batchItems::Item& item : qAsConst(listing.items)) {
            const QByteArray target = besidePath(item, options.format);
            if (options.beside && !item.nativePath.isEmpty() &&
                standsThere(QFile::decodeName(target))) {
                if (!refused.contains(target))
                    printer.complain(QStringLiteral("%1 已存在，未覆盖（--overwrite 可覆盖）")
                                         .arg(safeText::name(QFile::decodeName(target))));
                refused.insert(target);
                printer.markFailed();
                continue;
            }
            kept << item;
        }
        listing.items = kept;
    }
    if (!options.pdf.isEmpty()) {
        if (const QString problem = pdfTargetProblem(options.pdf, options.overwrite);
            !problem.isEmpty()) {
            printer.complain(problem);
            return 1;
        }
    }
    if (listing.skipped > 0)
        printer.complain(
            options.patterns.isEmpty()
                ? QStringLiteral("跳过文件夹中 %1 个不是图片或 PDF 的文件").arg(listing.skipped)
                : QStringLiteral("跳过文件夹中 %1 个不合 --glob 的文件").arg(listing.skipped));
    if (listing.items.isEmpty()) {
        if (!printer.failed())
            printer.complain(QStringLiteral("没有找到图片或 PDF"));
        return 1;
    }
    printer.setCount(int(listing.items.size()));
    if (!options.pdf.isEmpty())
        printer.wantPdf();

    const int jobs =
        options.jobs > 0 ? options.jobs : batchRun::defaultJobs(options.engine, options.language);
    batchRun::Runner runner(listing.items, options.engine, options.language, jobs,
                            !options.pdf.isEmpty());
    int done = 0;
    int failures = 0;
    QObject::connect(&runner, &batchRun::Runner::itemFinished,
                     [&](int index, const batchRun::Result& result) {
                         ++done;
                         failures += result.ok() ? 0 : 1;
                         printer.take(index, result);
                         progress.update(done, failures);
                     });
    QObject::connect(&runner, &batchRun::Runner::finished, QCoreApplication::instance(),
                     &QCoreApplication::quit, Qt::QueuedConnection);
    runner.start();
    QCoreApplication::exec();
    progress.finish();
    printer.finish();
    if (failures > 0 && listing.items.size() > 1)
        printer.complain(
            QStringLiteral("%1 个中有 %2 个失败").arg(listing.items.size()).arg(failures));
    return printer.failed() ? 1 : 0;
}

} // namespace batchCommand
