#pragma once

#include <QDateTime>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include "platform/screenSource.h"

class QDBusError;

namespace screenSource {

// One non-interactive org.freedesktop.portal.Screenshot request on the
// session bus: the answer comes as a Request.Response signal, from the event
// loop, within a time limit. Lives inside the capture library, which is
// unloaded after each capture: it registers no metatype of its own, connects
// by name and leaves nothing connected once destroyed.
class PortalScreenshot : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(PortalScreenshot)

public:
    PortalScreenshot();
    ~PortalScreenshot() override;

    // Asks for the whole desktop as the portal sees it; `done` gets it, or
    // why there is none, once: before returning when the request cannot be
    // made, else from the event loop. `done` may destroy this object.
    void start(int timeoutMs, ShotDone done);

private slots:
    void replied();
    void callFailed(const QDBusError& error);
    void responded(uint code, const QVariantMap& results);
    void timedOut();

private:
    bool listen(const QString& path);
    void finish(const QString& error);
    void readPicture(const QVariantMap& results);

    QDBusConnection m_bus;
    QStringList m_listened;
    QString m_handle;
    ShotDone m_done;
    QTimer m_deadline;
    QDateTime m_started;
    Shot m_shot;
    bool m_finished = false;
};

} // namespace screenSource
