#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>

namespace testSupport {

// Records every message box the application shows (title, text, icon, owner)
// and closes it at once, so no test blocks on a box.
class MessageBoxWatcher : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(MessageBoxWatcher)

public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        bool hasOwner;
    };

    MessageBoxWatcher();
    ~MessageBoxWatcher() override;

    const QList<Box>& boxes() const { return m_boxes; }
    QStringList titles() const;
    void clear() { m_boxes.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<Box> m_boxes;
};

} // namespace testSupport
