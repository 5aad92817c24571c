/*
 * Gives list rows icons looked up by entry id: initStyleOption() fills the cache on a miss, and
 * forgetAllBut() shrinks it.
 */
#include "ui/thumbnailDelegate.h"

#include <QPixmap>
#include <QSet>

ThumbnailDelegate::ThumbnailDelegate(int idRole, int pngRole, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_idRole(idRole)
    , m_pngRole(pngRole) {}

void ThumbnailDelegate::forgetAllBut(const QList<qint64>& ids) {
    const QSet<qint64> kept(ids.begin(), ids.end());
    // The step is inside the loop because erase() invalidates the current iterator and returns the
    // next.
    for (auto it = m_icons.begin(); it != m_icons.end();)
        it = kept.contains(it.key()) ? std::next(it) : m_icons.erase(it);
}

void ThumbnailDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const qint64 id = index.data(m_idRole).toLongLong();
    auto found = m_icons.find(id);
    if (found == m_icons.end()) {
        QPixmap thumb;
        QIcon icon;
        if (thumb.loadFromData(index.data(m_pngRole).toByteArray(), "PNG"))
            icon = QIcon(thumb);
        // A PNG that fails to decode is kept as a null icon, so later paints don't try it again
        // and leave the option as the base class set it.
        found = m_icons.insert(id, icon);
    }
    if (found->isNull())
        return;
    option->icon = *found;
    option->features |= QStyleOptionViewItem::HasDecoration;
    // As for an icon of the row's own: at most the view's icon size.
    option->decorationSize = found->actualSize(option->decorationSize);
}
