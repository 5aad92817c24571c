/*
 * Answers by hand the method calls that reach the portal's object path or anything below it:
 * handleMessage() notes each call, then picks the answer from the current mode. CreateSession and
 * BindShortcuts are answered in two steps, as the portal protocol has it: a reply carrying a
 * request handle, then a Response signal on that handle, sent by respond(). Handles are built from
 * the caller's bus name and its own tokens, so a client can work them out before it calls.
 * activate() stands apart and sends a key press whenever a test asks for one.
 */
#include "tests/fakes/fakeShortcutsPortal.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>

namespace testSupport {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// The caller's unique bus name as portal handle paths spell it: ":1.42" loses its colon and
// becomes "1_42".
QString senderPart(const QDBusMessage& message) {
    QString sender = message.service().mid(1);
    return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
}

} // namespace

// The connection is found by its name, and connecting again under the same name gives back the
// same connection, so only one of these can live at a time.
FakeShortcutsPortal::FakeShortcutsPortal(Mode answer)
    : mode(answer)
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                          QStringLiteral("fakeShortcutsPortal"))) {
    registerPortalShortcutTypes();
    // The object goes up before the name, so whoever sees the name appear finds something behind
    // it. A name that is already owned on the bus leaves registered() false.
    m_registered = m_bus.isConnected() &&
                   m_bus.registerVirtualObject(desktopPath, this, QDBusConnection::SubPath) &&
                   m_bus.registerService(service);
}

FakeShortcutsPortal::~FakeShortcutsPortal() {
    m_bus.unregisterService(service);
    m_bus.unregisterObject(desktopPath, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(QStringLiteral("fakeShortcutsPortal"));
}

QString FakeShortcutsPortal::introspect(const QString&) const {
    return QString();
}

void FakeShortcutsPortal::activate(const QString& session, const QString& id) {
    QDBusMessage signal =
        QDBusMessage::createSignal(desktopPath, shortcutsInterface, QStringLiteral("Activated"));
    // The explicit types fix the signal's signature: object path, string, 64-bit unsigned, map. A
    // plain 1 would travel as a 32-bit integer.
    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
    m_bus.send(signal);
}

void FakeShortcutsPortal::respond(const QString& request, uint code, const QVariantMap& results) {
    QDBusMessage signal = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << code << results;
    m_bus.send(signal);
}

// True means the message has been answered here; false hands it back to Qt.
bool FakeShortcutsPortal::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    // Noted before the mode is looked at, so calls() also holds the ones answered with an error.
    m_calls << member;
    if (mode == Mode::noInterface) {
        const bool property =
            message.interface() == QLatin1String("org.freedesktop.DBus.Properties");
        m_bus.send(message.createErrorReply(
            property ? QDBusError::InvalidArgs : QDBusError::UnknownMethod,
            QStringLiteral("No such interface “%1”").arg(shortcutsInterface)));
        return true;
    }
    // Reads of the shortcuts interface's properties get version 1, whichever property is named.
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
        if (args.value(0).toString() != shortcutsInterface)
            return false;
        m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        return true;
    }
    if (member == QLatin1String("Close")) {
        m_closed << message.path();
        m_bus.send(message.createReply());
        return true;
    }
    // With the sender ":1.42" and the handle_token "t1", the request handle ends in
    // "/request/1_42/t1".
    const QString prefix = desktopPath + QStringLiteral("/request/") + senderPart(message) + '/';
    if (member == QLatin1String("CreateSession")) {
        const QVariantMap options = qdbus_cast<QVariantMap>(args.value(0));
        const QString request = prefix + options.value(QStringLiteral("handle_token")).toString();
        const QString session = desktopPath + QStringLiteral("/session/") + senderPart(message) +
                                '/' +
                                options.value(QStringLiteral("session_handle_token")).toString();
        m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // The Response follows the reply on the same connection, so the client has the handle
        // first. The session handle is a string in this map, though activate() sends it as an
        // object path.
        if (mode != Mode::silent)
            respond(request, 0, {{QStringLiteral("session_handle"), session}});
        return true;
    }
    if (member == QLatin1String("BindShortcuts")) {
        const QString session = qdbus_cast<QDBusObjectPath>(args.value(0)).path();
        const PortalShortcuts shortcuts = qdbus_cast<PortalShortcuts>(args.value(1));
        // Argument 2, the parent window, is passed over.
        const QVariantMap options = qdbus_cast<QVariantMap>(args.value(3));
        const QString request = prefix + options.value(QStringLiteral("handle_token")).toString();
        // Kept whatever the mode, so refused and unanswered binds show in bound() too.
        m_bound << shortcuts;
        m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        PortalShortcuts result;
        for (const PortalShortcut& s : shortcuts)
            result << PortalShortcut{
                s.id,
                {{QStringLiteral("description"), s.options.value(QStringLiteral("description"))},
                 {QStringLiteral("trigger_description"), triggerDescription}}};
        switch (mode) {
        case Mode::bind:
            // Only this mode sets it; after a refusal boundSession() still names the earlier
            // session.
            m_boundSession = session;
            respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(result)}});
            break;
        // Success code, but an empty list: the client has to look at the shortcuts, not just at
        // the code.
        case Mode::bindNothing:
            respond(request, 0,
                    {{QStringLiteral("shortcuts"), QVariant::fromValue(PortalShortcuts())}});
            break;
        // In the portal protocol 1 means the user cancelled, and 2 that the request ended some
        // other way.
        case Mode::refuse:
            respond(request, 1, {});
            break;
        case Mode::fail:
            respond(request, 2, {});
            break;
        // In silent mode the client has its request handle by now, but no Response follows.
        case Mode::silent:
        case Mode::noInterface:
            break;
        }
        return true;
    }
    return false;
}

} // namespace testSupport
