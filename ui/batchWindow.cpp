/*
 * Runs recognition over a list of pictures and PDF pages and shows the outcomes in a table. The
 * table rows, m_items, m_results and m_finished grow together in addPaths() and share one index,
 * so they must stay the same length. start() collects the unfinished rows in m_rows and hands them
 * to a runner, whose signals lead back to taken() for a result and to done() at the end. A
 * non-null m_runner means a batch is running; refresh() derives the progress, status text and
 * buttons from that state, so it has to follow a change to it.
 */
#include "ui/batchWindow.h"

#include "core/safeText.h"
#include "flows/operationGate.h"
#include "identifiers/engine.h"
#include "identifiers/language.h"
#include "identifiers/layout.h"
#include "ui/textMeasure.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

enum Column { fileColumn, stateColumn, textColumn };

// Minutes are not carried into hours, and seconds are padded to two digits: 125 gives 2:05, 3600
// gives 60:00.
QString clock(qint64 seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Passed to batchItems::list() as its source of standard input; it yields no bytes, since the
// window takes its items from paths alone.
QByteArray nothingOnStandardInput() {
    return {};
}

} // namespace

BatchWindow::BatchWindow(OperationGate& gate, std::function<RecognitionChoice()> choice,
                         QWidget* parent)
    : QDialog(parent)
    , m_gate(gate)
    , m_choice(std::move(choice)) {
    // A Result can travel through a queued signal only once its type is registered.
    qRegisterMetaType<batchRun::Result>();
    build();
}

// The runner goes first, while the members its signals reach still exist, and the gate is released
// after the reads have stopped. done() may not have run by then, so a gate still held has to be
// given back here.
BatchWindow::~BatchWindow() {
    delete m_runner; // cancels and waits: reads stop within a fraction of a second
    if (m_holdsGate)
        m_gate.end();
}

void BatchWindow::build() {
    setWindowTitle(QStringLiteral("批量识别"));
    setObjectName(QStringLiteral("batchWindow"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);

    auto* addRow = new QHBoxLayout;
    m_addFiles = new QPushButton(QStringLiteral("添加文件(&F)…"), this);
    m_addFolder = new QPushButton(QStringLiteral("添加文件夹(&D)…"), this);
    m_clear = new QPushButton(QStringLiteral("清空列表(&E)"), this);
    auto* hint = new QLabel(QStringLiteral("也可把图片、PDF 或文件夹拖到这里"), this);
    addRow->addWidget(m_addFiles);
    addRow->addWidget(m_addFolder);
    addRow->addWidget(m_clear);
    addRow->addWidget(hint);
    addRow->addStretch();
    layout->addLayout(addRow);

    auto* split = new QSplitter(Qt::Vertical, this);
    m_table = new QTableWidget(0, 3, split);
    m_table->setObjectName(QStringLiteral("batchList"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("文件"), QStringLiteral("状态"), QStringLiteral("识别结果")});
    m_table->horizontalHeader()->setSectionResizeMode(fileColumn, QHeaderView::Interactive);
    m_table->horizontalHeader()->setSectionResizeMode(stateColumn, QHeaderView::ResizeToContents);
    // The result column takes whatever width the other two leave.
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(fileColumn, textMeasure::columns(m_table, 28));
    m_table->verticalHeader()->setVisible(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_text = new QPlainTextEdit(split);
    m_text->setObjectName(QStringLiteral("batchText"));
    m_text->setReadOnly(true);
    m_text->setPlaceholderText(QStringLiteral("选中一行，这里显示它的全部文字"));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("batchMessage"));
    m_message->setWordWrap(true);
    // Messages contain file names, and a label left to detect the format itself could render one
    // as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->hide();
    layout->addWidget(m_message);

    auto* runRow = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("batchProgress"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("batchState"));
    m_start = new QPushButton(QStringLiteral("开始识别(&S)"), this);
    m_start->setObjectName(QStringLiteral("batchStart"));
    m_start->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("batchCancel"));
    m_export = new QPushButton(QStringLiteral("导出(&X)…"), this);
    m_export->setObjectName(QStringLiteral("batchExport"));
    runRow->addWidget(m_progress, 1);
    runRow->addWidget(m_state);
    runRow->addWidget(m_start);
    runRow->addWidget(m_cancel);
    runRow->addWidget(m_export);
    layout->addLayout(runRow);

    connect(m_addFiles, &QPushButton::clicked, this, &BatchWindow::chooseFiles);
    connect(m_addFolder, &QPushButton::clicked, this, &BatchWindow::chooseFolder);
    connect(m_clear, &QPushButton::clicked, this, &BatchWindow::clear);
    connect(m_start, &QPushButton::clicked, this, &BatchWindow::start);
    connect(m_cancel, &QPushButton::clicked, this, &BatchWindow::cancel);
    connect(m_export, &QPushButton::clicked, this, &BatchWindow::chooseExport);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &BatchWindow::showChosen);
    // Other operations share this gate, so its cancelling signal concerns the batch only while the
    // batch holds it. A batch with a local engine runs without the gate and is not stopped this
    // way.
    connect(&m_gate, &OperationGate::cancelling, this, [this] {
        if (m_holdsGate)
            cancel();
    });
    resize(textMeasure::columns(this, 100), textMeasure::lines(this, 30));
    // Sets the first button states: with an empty list, start, cancel and export are all disabled.
    refresh();
}

// An empty text hides the label, which is how callers clear an earlier message.
void BatchWindow::tell(const QString& text) {
    m_message->setText(safeText::shown(text));
    m_message->setVisible(!text.isEmpty());
}

// May be called while a batch runs: new rows go to the end, so the row numbers in m_rows stay
// right, and the new items wait for the next start(). Paths are not compared with rows already
// listed, so adding a file again gives it a second row.
void BatchWindow::addPaths(const QStringList& paths) {
    QList<QByteArray> arguments;
    // batchItems::list() takes its arguments as bytes, so the names are converted to the encoding
    // of the local file system.
    for (const QString& path : paths)
        arguments << QFile::encodeName(path);
    const batchItems::Listing listing = batchItems::list(arguments, {}, nothingOnStandardInput);
    for (const batchItems::Item& item : listing.items) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        // The file's own name, its folder in the tip.
        QString shown = QFileInfo(item.name).fileName();
        // Pages count from 0 in the item and from 1 on screen: page 0 is shown as 第 1 页.
        if (item.isPdfPage())
            shown += QStringLiteral(" 第 %1 页").arg(item.page + 1);
        auto* name = new QTableWidgetItem(safeText::shown(shown));
        name->setToolTip(safeText::shown(item.shownName()));
        m_table->setItem(row, fileColumn, name);
        m_table->setItem(row, stateColumn, new QTableWidgetItem(QStringLiteral("等待")));
        m_table->setItem(row, textColumn, new QTableWidgetItem());
        // These three appends keep the lists in step with the row just inserted. The empty result
        // is a placeholder that is not shown or exported while m_finished is false.
        m_items << item;
        m_results << batchRun::Result();
        m_finished << false;
    }
    QStringList said = listing.problems;
    if (listing.skipped > 0)
        said << QStringLiteral("跳过文件夹中 %1 个不是图片或 PDF 的文件").arg(listing.skipped);
    // Said only when nothing else explains the empty outcome, such as a problem or a count of
    // skipped files.
    if (listing.items.isEmpty() && said.isEmpty())
        said << QStringLiteral("没有找到图片或 PDF");
    tell(said.join(u'\n'));
    refresh();
}

void BatchWindow::chooseFiles() {
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QStringLiteral("添加图片或 PDF"), QString(),
                                      QStringLiteral("图片和 PDF (%1);;所有文件 (*)")
                                          .arg(batchItems::defaultPatterns().join(u' ')));
    // A cancelled dialog returns an empty list, which would otherwise make addPaths() report that
    // nothing was found.
    if (!files.isEmpty())
        addPaths(files);
}

void BatchWindow::chooseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("添加文件夹"));
    if (!folder.isEmpty())
        addPaths({folder});
}

// Refused during a batch, because taken() writes to rows by the numbers kept in m_rows, and these
// would no longer exist.
void BatchWindow::clear() {
    if (m_runner)
        return;
    m_table->setRowCount(0);
    m_items.clear();
    m_results.clear();
    m_finished.clear();
    m_text->clear();
    m_done = m_failed = 0;
    tell(QString());
    refresh();
}

// Reads the rows not yet finished. It returns without a runner if a batch is running, nothing
// waits, the user declines to send pictures online, or the gate is taken.
void BatchWindow::start() {
    if (m_runner)
        return;
    // What waits: never read, or cancelled last time.
    m_rows.clear();
    QVector<batchItems::Item> waiting;
    for (int row = 0; row < m_items.size(); ++row)
        if (!m_finished[row]) {
            // The runner numbers its items from 0, and m_rows maps that number back to a table
            // row. With rows 0 and 2 of five finished, m_rows is {1, 3, 4}, so the runner's item 2
            // is row 4.
            m_rows << row;
            waiting << m_items[row];
        }
    if (waiting.isEmpty())
        return;
    // Asked once per start, so a choice changed in the main window during the batch does not
    // affect it. The layout kept here also serves showChosen() and exportTo() afterwards.
    m_used = m_choice();
    if (ids::isOnline(m_used.engine)) {
        const auto answer =
            QMessageBox::question(this, QStringLiteral("批量识别"),
                                  QStringLiteral("将把 %1 张图片逐张发送到 %2，继续吗？")
                                      .arg(waiting.size())
                                      .arg(ids::labelOf(m_used.engine)));
        if (answer != QMessageBox::Yes)
            return;
        if (!m_gate.begin(QStringLiteral("批量识别中…"))) {
            tell(QStringLiteral("另一项识别或翻译正在进行，请等它结束后再开始批量识别"));
            return;
        }
        // Set only after begin() succeeded, so that done() and the destructor never end an
        // operation that belongs to someone else.
        m_holdsGate = true;
    }
    tell(QString());
    // Both counters cover one batch, not the whole list; refresh() divides m_done by the time on
    // m_clock, so they restart together.
    m_done = m_failed = 0;
    m_clock.start();
    m_runner =
        new batchRun::Runner(waiting, m_used.engine, m_used.language,
                             batchRun::defaultJobs(m_used.engine, m_used.language), false, this);
    // Connected before start(), so that no result can arrive unheard.
    connect(m_runner, &batchRun::Runner::itemFinished, this,
            [this](int index, const batchRun::Result& result) { taken(m_rows[index], result); });
    connect(m_runner, &batchRun::Runner::finished, this, &BatchWindow::done);
    for (const int row : qAsConst(m_rows))
        m_table->item(row, stateColumn)->setText(QStringLiteral("排队"));
    m_runner->start();
    refresh();
}

// Only asks the runner to stop. m_runner stays set, and the batch counts as running, until the
// finished signal reaches done().
void BatchWindow::cancel() {
    if (m_runner)
        m_runner->cancel();
}

// Receives a table row, already translated from the runner's index by the lambda in start(). A
// failed picture counts as finished, so start() does not pick it up again.
void BatchWindow::taken(int row, const batchRun::Result& result) {
    // A cancelled picture waits for the next 开始识别.
    m_results[row] = result;
    m_finished[row] = !result.cancelled;
    // Cancelled items count too, since m_done measures how many of the runner's items have been
    // answered.
    ++m_done;
    QString state = QStringLiteral("完成");
    QString shown;
    if (!result.ok()) {
        ++m_failed;
        state = result.cancelled ? QStringLiteral("已取消") : QStringLiteral("失败");
        shown = result.error;
    } else {
        state = result.textLayer ? QStringLiteral("文字层") : QStringLiteral("完成");
        // value(0) gives an empty line when the picture held no text, where indexing would go out
        // of range.
        shown = result.lines.value(0).words;
    }
    m_table->item(row, stateColumn)->setText(state);
    m_table->item(row, textColumn)->setText(safeText::shown(shown));
    m_table->item(row, textColumn)->setToolTip(safeText::shown(result.ok() ? shown : result.error));
    // The selection does not change when a result comes in, so the text pane has to be updated by
    // hand if it shows this row.
    if (m_table->currentRow() == row)
        showChosen();
    refresh();
}

// Runs inside the runner's own signal, so the runner may not be deleted on the spot. m_runner is
// cleared before refresh(), which would otherwise still show a running batch, and the gate is
// released before finished() is emitted, so a listener can begin an operation of its own.
void BatchWindow::done() {
    m_runner->deleteLater();
    m_runner = nullptr;
    if (m_holdsGate) {
        m_holdsGate = false;
        m_gate.end();
    }
    refresh();
    emit finished();
}

void BatchWindow::showChosen() {
    const int row = m_table->currentRow();
    // No row may be selected, and addPaths() inserts a table row before it appends the result, so
    // the table can briefly be one row ahead. Waiting and cancelled rows show an empty pane.
    if (row < 0 || row >= m_results.size() || !m_finished[row]) {
        m_text->clear();
        return;
    }
    const batchRun::Result& result = m_results[row];
    m_text->setPlainText(safeText::shown(
        result.ok() ? batchFormat::formatted(result, batchFormat::Format::text, m_used.layout)
                    : result.error));
}

// While a batch runs, the numbers describe that batch; otherwise they describe the whole list.
void BatchWindow::refresh() {
    const int total = m_runner ? m_runner->count() : int(m_items.size());
    // A range of 0 to 0 would turn the bar into a busy indicator, so an empty list gets a maximum
    // of 1.
    m_progress->setRange(0, std::max(1, total));
    m_progress->setValue(m_runner ? m_done : int(m_finished.count(true)));
    QString state;
    if (m_runner) {
        // At least one millisecond is assumed, so the division below cannot be by zero.
        const double seconds = std::max<qint64>(m_clock.elapsed(), 1) / 1000.0;
        const double rate = m_done / seconds;
        state = QStringLiteral("%1/%2").arg(m_done).arg(total);
        if (m_failed > 0)
            state += QStringLiteral("，失败 %1").arg(m_failed);
        // With nothing done the rate is 0 and no remaining time can be worked out. With 10 of 40
        // done after 20 seconds the rate is 0.50, and 30 / 0.5 gives 60 seconds, shown as 1:00.
        // Adding 0.5 rounds to the nearest second.
        if (m_done > 0)
            state += QStringLiteral("，%1 张/秒，剩余 %2")
                         .arg(rate, 0, 'f', 2)
                         .arg(clock(qint64((total - m_done) / rate + 0.5)));
        state += QStringLiteral("（%1 · %2）")
                     .arg(ids::labelOf(m_used.engine), ids::recognitionLabel(m_used.language));
    } else if (!m_items.isEmpty()) {
        const int read = int(m_finished.count(true));
        state = read == 0 ? QStringLiteral("共 %1 项").arg(m_items.size())
                          : QStringLiteral("已识别 %1/%2 项").arg(read).arg(m_items.size());
    }
    m_state->setText(state);
    const bool waiting = m_finished.contains(false);
    m_start->setEnabled(!m_runner && waiting);
    m_cancel->setEnabled(m_runner != nullptr);
    m_clear->setEnabled(!m_runner);
    // One finished row is enough for an export, even if others still wait.
    m_export->setEnabled(!m_runner && m_finished.contains(true));
}

// Accepts anything with URLs; dropEvent() then sorts out which of them are local files.
void BatchWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void BatchWindow::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // Without a local file the drop is left unaccepted and the list and message stay as they were.
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    addPaths(paths);
}

// cancel() does not wait, so done() can still run after the window has gone from view.
void BatchWindow::closeEvent(QCloseEvent* event) {
    // Closing stops the batch; what was read stays for the next opening.
    cancel();
    QDialog::closeEvent(event);
}
