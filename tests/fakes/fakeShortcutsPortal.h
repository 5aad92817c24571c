#pragma once

#include "platform/portalShortcut.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>

namespace testSupport {

// The desktop's global-shortcuts portal, as much as Veldra uses of it, on the
// session bus under the portal's own name, on a connection of its own.
class FakeShortcutsPortal : public QDBusVirtualObject {
    Q_OBJECT
    Q_DISABLE_COPY(FakeShortcutsPortal)

public:
    // How BindShortcuts is answered; `silent` leaves CreateSession unanswered;
    // `noInterface` answers as a portal without global shortcuts does
    // (xdg-desktop-portal 1.16 without a backend offering them).
    enum class Mode { bind, refuse, fail, bindNothing, silent, noInterface };

    explicit FakeShortcutsPortal(Mode mode = Mode::bind);
    ~FakeShortcutsPortal() override;
    bool registered() const { return m_registered; }

    Mode mode;
    QString triggerDescription = QStringLiteral("Ctrl+Alt+G（桌面）");

    QStringList calls() const { return m_calls; }
    // The shortcuts of each BindShortcuts.
    const QList<PortalShortcuts>& bound() const { return m_bound; }
    QStringList closedSessions() const { return m_closed; }
    // The session of the last answered BindShortcuts.
    QString boundSession() const { return m_boundSession; }

    // The desktop saw the shortcut pressed.
    void activate(const QString& session, const QString& id = QStringLiteral("capture"));

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void respond(const QString& request, uint code, const QVariantMap& results);

    QDBusConnection m_bus;
    bool m_registered = false;
    QStringList m_calls;
    QList<PortalShortcuts> m_bound;
    QStringList m_closed;
    QString m_boundSession;
};

} // namespace testSupport
