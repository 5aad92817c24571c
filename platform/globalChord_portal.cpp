/*
 * Registers one chord through the desktop's global-shortcuts portal over D-Bus. A bind is a chain
 * of asynchronous steps: create a session, wait for its Response signal, bind the shortcut in that
 * session, wait again, then report through the owner's settled(). The state of an unfinished chain
 * sits in one optional attempt, apart from the session and text of the chord in force, so a failed
 * bind leaves the old chord working. Both steps share one response slot and one timer. Separately,
 * a probe at construction asks whether the portal has the interface at all.
 */
#include "platform/globalChordBackend.h"
#include "platform/keyTable_x11.h"
#include "platform/portalShortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <optional>

#include <X11/Xlib.h> // XKeysymToString only: key names, no display

// Qt D-Bus can neither send nor read these structures until they are registered; registering them
// again for a second chord is harmless.
void registerPortalShortcutTypes() {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
}

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Creating a session needs no user; binding may wait for the user to confirm
// the shortcut in a dialog of the desktop.
constexpr int createLimitMs = 5000;
constexpr int bindLimitMs = 60000;

// The trigger form the shortcuts portal expects: "CTRL+ALT+a".
QString triggerOf(int key, int modifiers) {
    QStringList parts;
    if (modifiers & Qt::CTRL)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::ALT)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::SHIFT)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::META)
        parts << QStringLiteral("LOGO");
    // setChord has already turned away keys without a key symbol. With Meta+Shift+F5 the parts are
    // SHIFT, LOGO and F5, giving "SHIFT+LOGO+F5".
    parts << QString::fromLatin1(XKeysymToString(x11Keys::keysym(key)));
    return parts.join(QLatin1Char('+'));
}

// Separates "the portal is not there" from a portal that is slow, declines or fails. The
// difference matters beyond the message: call() and probe() take unavailable as proof that support
// is missing, and bind() then stops asking.
GlobalChord::Outcome outcomeOf(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownProperty:
        return GlobalChord::Outcome::unavailable;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return GlobalChord::Outcome::noAnswer;
    case QDBusError::AccessDenied:
        return GlobalChord::Outcome::refused;
    default:
        return GlobalChord::Outcome::failed;
    }
}

class PortalChord : public QObject, public GlobalChordBackend {
    Q_OBJECT

public:
    PortalChord(GlobalChord* owner, GlobalChord::Name name)
        : m_owner(owner)
        , m_name(std::move(name))
        , m_bus(QDBusConnection::sessionBus()) {
        registerPortalShortcutTypes();
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this,
                [this] { finish(GlobalChord::Outcome::noAnswer); });
        if (!m_bus.isConnected()) {
            // No supportKnown here: the owner is still being constructed, so nobody can be
            // connected yet, and support() gives the answer at once.
            m_support = GlobalChord::Support::missing;
            return;
        }
        // One subscription serves every session this object will hold; activated() sorts out whose
        // signal it is.
        m_bus.connect(service, desktopPath, shortcutsInterface, QStringLiteral("Activated"), this,
                      SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        probe();
    }

    ~PortalChord() override {
        abandon();
        closeSession(m_session);
    }

    GlobalChord::Outcome bind(int key, int modifiers, const QString& text) override {
        if (m_support == GlobalChord::Support::missing)
            return GlobalChord::Outcome::unavailable;
        // A newer bind replaces one still under way, which then never reports through settled().
        // The registered session is left alone until the new one succeeds.
        abandon();
        m_attempt = Attempt{text, triggerOf(key, modifiers), QString(), QString()};
        createSession();
        return GlobalChord::Outcome::pending;
    }

    void release() override {
        abandon();
        closeSession(m_session);
        m_session.clear();
        m_text.clear();
        m_trigger.clear();
    }

    QString chord() const override { return m_text; }
    QString desktopTrigger() const override { return m_trigger; }
    GlobalChord::Support support() const override { return m_support; }

private slots:
    void activated(const QDBusObjectPath& session, const QString& id, qulonglong,
                   const QVariantMap&) {
        // While a rebind is pending m_session is still the old session, so the old chord keeps
        // working until finish() swaps them.
        if (!m_session.isEmpty() && session.path() == m_session && id == m_name.id)
            emit m_owner->pressed();
    }

    void response(const QDBusMessage& message) {
        if (!m_attempt || message.path() != m_attempt->request || message.arguments().size() < 2)
            return;
        // Must come before bindShortcut(), which overwrites the request path that unsubscribe()
        // needs.
        unsubscribe();
        const uint code = message.arguments().at(0).toUInt();
        const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
        // Response codes of the portal: 0 is success, 1 means the user cancelled, anything else is
        // another kind of ending.
        if (code == 1)
            return finish(GlobalChord::Outcome::refused);
        if (code != 0)
            return finish(GlobalChord::Outcome::failed);
        // An empty session marks this as the answer to CreateSession; once it is filled in, the
        // next answer is the one to BindShortcuts.
        if (m_attempt->session.isEmpty()) {
            // Documented as a string, sent as an object path by some desktops.
            const QVariant handle = results.value(QStringLiteral("session_handle"));
            m_attempt->session = handle.canConvert<QDBusObjectPath>()
                                     ? handle.value<QDBusObjectPath>().path()
                                     : handle.toString();
            if (m_attempt->session.isEmpty())
                return finish(GlobalChord::Outcome::failed);
            return bindShortcut();
        }
        // The user may have declined this one shortcut and bound nothing.
        const auto bound = qdbus_cast<PortalShortcuts>(results.value(QStringLiteral("shortcuts")));
        for (const PortalShortcut& shortcut : bound)
            if (shortcut.id == m_name.id) {
                m_boundTrigger =
                    shortcut.options.value(QStringLiteral("trigger_description")).toString();
                return finish(GlobalChord::Outcome::registered);
            }
        finish(GlobalChord::Outcome::refused);
    }

private:
    // One bind from the call to its outcome. The session is empty until CreateSession is answered,
    // and the request path changes with each step.
    struct Attempt {
        QString text;
        QString trigger;
        QString session; // once created
        QString request; // the request whose Response is awaited
    };

    // Reads the interface's version property only to see whether it can be read; the number itself
    // is not used.
    void probe() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, desktopPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << shortcutsInterface << QStringLiteral("version");
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, createLimitMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<QDBusVariant> reply = *w;
                    // A portal without the interface answers "invalid
                    // arguments: no such interface" to this question.
                    if (reply.isError() && reply.error().type() != QDBusError::InvalidArgs &&
                        outcomeOf(reply.error()) != GlobalChord::Outcome::unavailable)
                        return; // not known yet: a later bind tells
                    m_support = reply.isError() ? GlobalChord::Support::missing
                                                : GlobalChord::Support::offered;
                    emit m_owner->supportKnown();
                });
    }

    // Request paths are predictable: subscribe before calling, so an answer
    // that comes at once is not missed.
    QString requestPath(const QString& token) const {
        // The bus name without its colon and with dots replaced: ":1.42" and token "veldra3" give
        // "/org/freedesktop/portal/desktop/request/1_42/veldra3".
        QString sender = m_bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return desktopPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    }

    // Shared by every chord of the program: request paths are per connection.
    static QString nextToken() { return QStringLiteral("veldra%1").arg(++s_tokens); }

    void subscribe(const QString& path) {
        m_attempt->request = path;
        m_bus.connect(service, path, requestInterface, QStringLiteral("Response"), this,
                      SLOT(response(QDBusMessage)));
    }

    void unsubscribe() {
        if (m_attempt && !m_attempt->request.isEmpty())
            m_bus.disconnect(service, m_attempt->request, requestInterface,
                             QStringLiteral("Response"), this, SLOT(response(QDBusMessage)));
    }

    // Sends a request; its reply names the request object (an older portal
    // may choose another path than the predicted one).
    void call(QDBusMessage message, const QString& token, int limitMs) {
        subscribe(requestPath(token));
        // The call's own timeout covers just the method reply, which names the request. This timer
        // also covers the wait for the Response signal, and it starts afresh for the second step:
        // 5 seconds to create, then 60 to bind.
        m_limit.start(limitMs);
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, limitMs), this);
        // Kept by value to recognise a late reply: by the time it arrives the attempt may be gone,
        // replaced, or already on its second request.
        const QString expected = m_attempt->request;
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, expected](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    if (!m_attempt || m_attempt->request != expected)
                        return; // abandoned or answered already
                    const QDBusPendingReply<QDBusObjectPath> reply = *w;
                    if (reply.isError()) {
                        const GlobalChord::Outcome outcome = outcomeOf(reply.error());
                        if (outcome == GlobalChord::Outcome::unavailable &&
                            m_support != GlobalChord::Support::missing) {
                            m_support = GlobalChord::Support::missing;
                            emit m_owner->supportKnown();
                        }
                        return finish(outcome);
                    }
                    if (reply.value().path() != expected) {
                        // In this order, since unsubscribe() works on the stored path and
                        // subscribe() replaces it.
                        unsubscribe();
                        subscribe(reply.value().path());
                    }
                });
    }

    void createSession() {
        // Two tokens are used here and one in bindShortcut(), so the program's first bind takes
        // veldra1 for the request, veldra2 for the session and veldra3 for the binding.
        const QString token = nextToken();
        QDBusMessage create = QDBusMessage::createMethodCall(
            service, desktopPath, shortcutsInterface, QStringLiteral("CreateSession"));
        create << QVariantMap{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), nextToken()}};
        call(create, token, createLimitMs);
    }

    // Runs only from response(), after the attempt has received its session path.
    void bindShortcut() {
        const QString token = nextToken();
        const PortalShortcuts shortcuts{
            {m_name.id,
             {{QStringLiteral("description"), m_name.description},
              {QStringLiteral("preferred_trigger"), m_attempt->trigger}}}};
        QDBusMessage bindCall = QDBusMessage::createMethodCall(
            service, desktopPath, shortcutsInterface, QStringLiteral("BindShortcuts"));
        bindCall << QVariant::fromValue(QDBusObjectPath(m_attempt->session))
                 << QVariant::fromValue(shortcuts) << QString()
                 << QVariantMap{{QStringLiteral("handle_token"), token}};
        call(bindCall, token, bindLimitMs);
    }

    // The one way an attempt ends with a report; without an attempt it does nothing, so an outcome
    // is settled once.
    void finish(GlobalChord::Outcome outcome) {
        if (!m_attempt)
            return;
        m_limit.stop();
        unsubscribe();
        // Copied and cleared before any signal goes out, so a receiver of settled() may start
        // another bind without meeting the finished attempt.
        const Attempt attempt = *m_attempt;
        m_attempt.reset();
        if (outcome == GlobalChord::Outcome::registered) {
            // The new session carries the chord now; the old one goes.
            closeSession(m_session);
            m_session = attempt.session;
            m_text = attempt.text;
            m_trigger = m_boundTrigger;
            // The probe may have ended without an answer, or not have ended yet; a successful
            // binding proves support by itself.
            if (m_support != GlobalChord::Support::offered) {
                m_support = GlobalChord::Support::offered;
                emit m_owner->supportKnown();
            }
        } else {
            // Only the session made for this attempt is closed, if there was one; the registered
            // chord keeps its own.
            closeSession(attempt.session);
        }
        emit m_owner->settled(outcome);
    }

    // Drops a request still under way; its late answer is ignored.
    void abandon() {
        if (!m_attempt)
            return;
        m_limit.stop();
        unsubscribe();
        // Empty when CreateSession has not been answered yet, in which case closeSession() sends
        // nothing.
        closeSession(m_attempt->session);
        m_attempt.reset();
    }

    void closeSession(const QString& path) {
        if (path.isEmpty() || !m_bus.isConnected())
            return;
        // Sent without waiting for a reply. The path passed in is not cleared, so callers reset or
        // replace m_session themselves.
        m_bus.asyncCall(QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.portal.Session"),
            QStringLiteral("Close")));
    }

    // Not owned; it must outlive this object, which uses it to emit signals.
    GlobalChord* m_owner;
    const GlobalChord::Name m_name;
    QDBusConnection m_bus;
    GlobalChord::Support m_support = GlobalChord::Support::unknown;
    // Empty when no bind is under way; the slots and callbacks check it before acting.
    std::optional<Attempt> m_attempt;
    QTimer m_limit;
    static inline int s_tokens = 0;
    QString m_session; // carries the registered chord
    QString m_text;
    QString m_trigger;
    // Holds the trigger from the Response until finish() moves it into m_trigger with the rest of
    // the new chord.
    QString m_boundTrigger;
};

} // namespace

std::unique_ptr<GlobalChordBackend> makePortalChord(GlobalChord* owner,
                                                    const GlobalChord::Name& name) {
    // Succeeds without a session bus too; such a backend answers each bind with unavailable.
    return std::make_unique<PortalChord>(owner, name);
}

#include "globalChord_portal.moc"
