#include "ui/historyWindow.h"

#include "settings/historyLog.h"
#include "ui/longLines.h"
#include "ui/textMeasure.h"
#include "ui/thumbnailDelegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr int idRole = Qt::UserRole;
constexpr int textRole = Qt::UserRole + 1;
constexpr int translationRole = Qt::UserRole + 2;
constexpr int thumbnailRole = Qt::UserRole + 3;

// More than a row can show only costs time at every paint.
constexpr int captionLimit = 200;

QString caption(const history::Entry& e) {
    QString firstLine = e.text.left(captionLimit + 1).section(QLatin1Char('\n'), 0, 0);
    if (firstLine.size() > captionLimit)
        firstLine = firstLine.left(captionLimit) + QStringLiteral("…");
    return QStringLiteral("%1  %2  %3\n%4")
        .arg(e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), e.engine, e.language,
             firstLine);
}

QString reason(const std::exception& e) {
    return QString::fromStdString(e.what());
}

} // namespace

HistoryWindow::HistoryWindow(history::Log& log, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_log(log) {
    setWindowTitle(QStringLiteral("历史记录"));
    auto* layout = new QVBoxLayout(this);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("搜索识别结果或翻译"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("entries"));
    // A thumbnail as high as the row's two lines and a half.
    m_list->setIconSize(QSize(2, 1) * textMeasure::lines(m_list, 3.3));
    m_list->setUniformItemSizes(true);
    m_thumbnails = new ThumbnailDelegate(idRole, thumbnailRole, m_list);
    m_list->setItemDelegate(m_thumbnails);
    layout->addWidget(m_list, 3);

    m_detail = new QPlainTextEdit(this);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setReadOnly(true);
    layout->addWidget(m_detail, 2);

    auto* buttons = new QHBoxLayout;
    m_copy = new QPushButton(QStringLiteral("复制"), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_deleteAll = new QPushButton(QStringLiteral("全部删除"), this);
    m_deleteAll->setObjectName(QStringLiteral("deleteAll"));
    buttons->addWidget(m_copy);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_deleteAll);
    layout->addLayout(buttons);

    auto* settingsRow = new QHBoxLayout;
    m_enabled = new QCheckBox(QStringLiteral("保存历史记录"), this);
    m_enabled->setObjectName(QStringLiteral("historyOn"));
    m_enabled->setChecked(history::Log::enabled());
    m_limit = new QSpinBox(this);
    m_limit->setObjectName(QStringLiteral("historyLimit"));
    m_limit->setRange(1, history::maximumLimit);
    m_limit->setValue(history::Log::limit());
    m_limit->setSuffix(QStringLiteral(" 条"));
    m_limit->setToolTip(QStringLiteral("超出时删除最早的记录"));
    settingsRow->addWidget(m_enabled);
    settingsRow->addStretch();
    settingsRow->addWidget(new QLabel(QStringLiteral("最多保存"), this));
    settingsRow->addWidget(m_limit);
    layout->addLayout(settingsRow);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    resize(textMeasure::textBlock(this, 65, 31));

    connect(m_search, &QLineEdit::textChanged, this, &HistoryWindow::refresh);
    connect(m_list, &QListWidget::currentRowChanged, this, &HistoryWindow::showSelected);
    connect(m_copy, &QPushButton::clicked, this, &HistoryWindow::copySelected);
    connect(m_delete, &QPushButton::clicked, this, &HistoryWindow::deleteSelected);
    connect(m_deleteAll, &QPushButton::clicked, this, &HistoryWindow::deleteAll);
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        try {
            history::Log::setEnabled(on);
            report(on ? QString() : QStringLiteral("历史记录已关闭：之后的识别结果不再保存。"));
        } catch (const std::exception& e) {
            report(reason(e));
        }
    });
    // The limit applies with the next recognition; nothing is dropped while
    // the user is still typing a number.
    connect(m_limit, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int entries) {
        try {
            history::Log::setLimit(entries);
        } catch (const std::exception& e) {
            report(reason(e));
        }
    });
    refresh();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::report(const QString& message) {
    m_status->setText(message);
}

void HistoryWindow::refresh() {
    const qint64 keep = selectedId();
    // One showSelected() at the end, not one for the emptied list and one
    // for the entry selected again.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    QList<history::Entry> entries;
    try {
        // With history off and never kept, opening would create the file.
        if (m_log.exists())
            entries = m_log.store().search(m_search->text());
    } catch (const std::exception& e) {
        report(reason(e));
    }
    const QString notice = m_log.takeNotice();
    if (!notice.isEmpty()) {
        report(notice);
        QMessageBox::warning(this, QStringLiteral("历史记录"), notice);
    }
    QList<qint64> ids;
    for (const history::Entry& e : entries) {
        auto* item = new QListWidgetItem(caption(e), m_list);
        item->setData(thumbnailRole, e.thumbnail);
        item->setData(idRole, e.id);
        ids << e.id;
        item->setData(textRole, e.text);
        item->setData(translationRole, e.translation);
        if (e.id == keep)
            m_list->setCurrentItem(item);
    }
    if (m_search->text().isEmpty())
        m_thumbnails->forgetAllBut(ids);
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    showSelected();
}

qint64 HistoryWindow::selectedId() const {
    const QListWidgetItem* item = m_list->currentItem();
    // 0 stands for no selection; deleteSelected() relies on this.
    return item ? item->data(idRole).toLongLong() : 0;
}

void HistoryWindow::showSelected() {
    const QListWidgetItem* item = m_list->currentItem();
    const bool any = item != nullptr;
    m_copy->setEnabled(any);
    m_delete->setEnabled(any);
    m_deleteAll->setEnabled(m_list->count() > 0 || !m_search->text().isEmpty());
    if (!any) {
        m_detail->clear();
        m_shown.clear();
        return;
    }
    QString text = item->data(textRole).toString();
    const QString translation = item->data(translationRole).toString();
    if (!translation.isEmpty())
        text += QStringLiteral("\n\n翻译：\n") + translation;
    // Each refresh (a new recognition, a translation) shows the same entry
    // again: a long text is laid out only when it changes.
    if (text != m_shown) {
        longLines::setText(m_detail, text);
        m_shown = text;
    }
}

void HistoryWindow::copySelected() {
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    // Copies the recognized text alone, although the detail pane may show a translation below it.
    QApplication::clipboard()->setText(item->data(textRole).toString());
    report(QStringLiteral("已复制到剪贴板"));
}

void HistoryWindow::deleteSelected() {
    const qint64 id = selectedId();
    if (id == 0)
        return;
    // Taken before the removal, to know which item to drop and where to select next.
    const int row = m_list->currentRow();
    try {
        // The store comes first: if it throws, the item stays in the list, which still matches the
        // log.
        m_log.store().remove(id);
    } catch (const std::exception& e) {
        report(reason(e));
        return;
    }
    // takeItem() hands ownership to the caller, so the item has to be deleted here.
    delete m_list->takeItem(row);
    // Keeps the selection at the same place. Deleting row 2 of 3 leaves 2 items, so min(2, 1)
    // selects row 1; deleting the sole item gives min(0, -1) = -1, which selects nothing.
    m_list->setCurrentRow(qMin(row, m_list->count() - 1));
    // The selected row number can be the same as before with a different entry behind it, so the
    // pane is refilled explicitly.
    showSelected();
    report(QStringLiteral("已删除 1 条记录"));
}

void HistoryWindow::deleteAll() {
    QMessageBox ask(QMessageBox::Question, QStringLiteral("全部删除"),
                    QStringLiteral("删除全部历史记录？此操作无法撤销。"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    ask.button(QMessageBox::Ok)->setText(QStringLiteral("全部删除"));
    ask.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    // Enter then cancels, so a stray key press does not wipe the history.
    ask.setDefaultButton(QMessageBox::Cancel);
    if (ask.exec() != QMessageBox::Ok)
        return;
    try {
        // Removes the whole history, not just the entries the current search shows.
        m_log.store().clear();
    } catch (const std::exception& e) {
        report(reason(e));
        return;
    }
    // Clearing a non-empty search already triggers refresh() through textChanged. An empty one
    // emits nothing, hence the explicit call that follows.
    m_search->clear();
    refresh();
    report(QStringLiteral("历史记录已全部删除"));
}
