#pragma once

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

// The history list's thumbnails, decoded from their PNG when a row is first
// painted and kept by entry id: a refresh after each recognition then costs
// no decoding, and a long history decodes only the rows in view.
class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY(ThumbnailDelegate)

public:
    // The rows hold the entry id under `idRole` and the PNG under `pngRole`.
    ThumbnailDelegate(int idRole, int pngRole, QObject* parent);

    // Entries gone from the list (deleted, or past the limit).
    void forgetAllBut(const QList<qint64>& ids);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int m_idRole;
    int m_pngRole;
    mutable QHash<qint64, QIcon> m_icons;
};
