// A stand-in for the desktop's notification service on the test's private
// session bus. Prints one line per Notify call to standard output,
// "summary|body|replaces_id|urgency|app_name" with the body's line breaks as
// a backslash and "n". The first argument chooses how it answers: "answer"
// (ids 7, 8, ...), "refuse" (an error), "silent" (never).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QVariantMap>

#include <cstdio>

class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotifications(QString mode)
        : m_mode(std::move(mode)) {}

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& /*icon*/,
                const QString& summary, const QString& body, const QStringList& /*actions*/,
                const QVariantMap& hints, int /*timeout*/) {
        QString oneLine = body;
        oneLine.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        std::printf("%s|%s|%u|%d|%s\n", summary.toUtf8().constData(), oneLine.toUtf8().constData(),
                    replacesId, hints.value(QStringLiteral("urgency")).toInt(),
                    appName.toUtf8().constData());
        std::fflush(stdout);
        if (m_mode == QLatin1String("refuse"))
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("refused by the test"));
        else if (m_mode == QLatin1String("silent"))
            setDelayedReply(true); // and never answer
        return m_next++;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

private:
    QString m_mode;
    uint m_next = 7;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FakeNotifications service(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                       : QStringLiteral("answer"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fakeNotifications: cannot register on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
#include "fakeNotifications.moc"
