#pragma once

#include <QList>
#include <QObject>

class PictureIntake;
class QWidget;

// Pictures dropped anywhere on the window, its text areas included, go to
// the intake to be recognised: a text area would take a dropped file as its
// name. Anything else dropped is left to the widget it fell on.
class PictureDrops : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(PictureDrops)

public:
    // `window` accepts drops from then on; `areas` are the text areas'
    // viewports.
    PictureDrops(PictureIntake& intake, QWidget* window, const QList<QWidget*>& areas);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PictureIntake& m_intake;
};
