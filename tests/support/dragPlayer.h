#pragma once

#include <QApplication>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace testSupport {

// An xdotool script that drags from the top left of `r` to its bottom right.
inline QString dragScript(const QRect& r) {
    return QStringLiteral("mousemove %1 %2 mousedown 1 mousemove %3 %4 mousemove %5 %6 mouseup 1")
        .arg(r.left())
        .arg(r.top())
        .arg(r.center().x())
        .arg(r.center().y())
        .arg(r.right())
        .arg(r.bottom());
}

// Plays an xdotool script (a drag) once the capture dialog is up and takes
// input. If it never comes up, Esc is sent in the end so the test fails
// instead of hanging.
class DragPlayer : public QObject {
public:
    explicit DragPlayer(QString script)
        : m_script(std::move(script)) {
        connect(&m_poll, &QTimer::timeout, this, &DragPlayer::poll);
        m_poll.start(10);
    }
    ~DragPlayer() override {
        m_poll.stop();
        if (m_xdotool.state() != QProcess::NotRunning)
            m_xdotool.waitForFinished(10000);
    }
    bool played() const { return m_played; }

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("captureOverlay") && w->isVisible() &&
                w->property("inputReady").toBool()) {
                m_poll.stop();
                m_played = true;
                m_xdotool.start(QStringLiteral("xdotool"),
                                m_script.split(QLatin1Char(' '), Qt::SkipEmptyParts));
                return;
            }
        if (++m_polls == 2000) {
            m_poll.stop();
            m_xdotool.start(QStringLiteral("xdotool"),
                            {QStringLiteral("key"), QStringLiteral("Escape")});
        }
    }

    QString m_script;
    QTimer m_poll;
    QProcess m_xdotool;
    int m_polls = 0;
    bool m_played = false;
};

} // namespace testSupport
