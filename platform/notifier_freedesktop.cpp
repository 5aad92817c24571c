/*
 * Sends a notice to the session bus's notification service without waiting for it: the call goes
 * out asynchronously and its answer returns later through the event loop. A good answer stores the
 * id that the next call names as the one to replace. A missing bus, or an error answer, hands the
 * same notice to the fallback.
 */
#include "platform/notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantMap>

namespace {

// Long enough for a service that is started on demand, short enough that a
// hung one does not hold back the fallback.
constexpr int answerLimitMs = 3000;

class DesktopNotifier : public Notifier {
public:
    explicit DesktopNotifier(std::unique_ptr<Notifier> fallback)
        : m_fallback(std::move(fallback)) {}
    ~DesktopNotifier() override {
        // Pending answers must not reach a destroyed notifier.
        delete m_context;
    }

    void notify(const Notice& notice) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            fallBack(notice);
            return;
        }
        // Notify takes its arguments in a fixed order and with exact D-Bus types, hence the
        // explicit qint32; -1 leaves the display time to the service.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("veldra"));
        // The urgency hint has to travel as a D-Bus byte; a plain int would go out as int32.
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(notice.failure ? 2 : 1));
        // Each new result replaces the previous one instead of piling up.
        call << QStringLiteral("Veldra") << m_lastId << QStringLiteral("veldra") << notice.title
             << notice.body << QStringList() << hints << qint32(-1);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, answerLimitMs), m_context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_context,
                         [this, notice](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             const QDBusPendingReply<uint> reply = *w;
                             if (reply.isError())
                                 fallBack(notice);
                             else
                                 m_lastId = reply.value();
                         });
    }

private:
    void fallBack(const Notice& notice) {
        if (m_fallback)
            m_fallback->notify(notice);
    }

    std::unique_ptr<Notifier> m_fallback;
    // Parent and receiver of the pending watchers, as the notifier itself is no QObject.
    QObject* m_context = new QObject;
    // 0 replaces nothing, so the first notice opens a new one.
    uint m_lastId = 0;
};

} // namespace

std::unique_ptr<Notifier> makeDesktopNotifier(std::unique_ptr<Notifier> fallback) {
    return std::make_unique<DesktopNotifier>(std::move(fallback));
}
