/*
 * Sees drag and drop events before the window and its text areas do: what the intake accepts is
 * taken here, and the rest goes on to the widget.
 */
#include "ui/pictureDrops.h"

#include "flows/pictureIntake.h"

#include <QDropEvent>
#include <QWidget>

PictureDrops::PictureDrops(PictureIntake& intake, QWidget* window, const QList<QWidget*>& areas)
    : QObject(window)
    , m_intake(intake) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    for (QWidget* area : areas)
        area->installEventFilter(this);
}

bool PictureDrops::eventFilter(QObject* watched, QEvent* event) {
    const bool drag = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
    if (!drag && event->type() != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // Qt's drag enter and move events derive from QDropEvent, so one cast serves all three types.
    auto* drop = static_cast<QDropEvent*>(event);
    if (!m_intake.accepts(drop->mimeData()))
        return QObject::eventFilter(watched, event);
    drop->acceptProposedAction();
    if (!drag)
        m_intake.dropLater(*drop->mimeData());
    return true;
}
