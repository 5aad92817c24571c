/*
 * Keeps a running HttpApi and its stored settings in step. The setters change both the server and
 * the setting and answer with a problem text or an empty string, while serveNow() touches the
 * server alone. Switching on, moving to another port and serving at start all go through
 * started().
 */
#include "remote/apiSwitch.h"

#include "remote/httpApi.h"
#include "settings/ini.h"

#include <exception>

namespace {

// Empty when the value was stored, else why not.
QString store(const QString& key, const QVariant& value) {
    try {
        ini::setValue(key, value);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return QString();
}

// Keeps the first of equal entries in their order: " a", "", "a" becomes just "a". Used on reading
// as well as on storing, so blank lines in the setting never count as origins.
QStringList cleaned(const QStringList& origins) {
    QStringList out;
    for (const QString& origin : origins) {
        const QString trimmed = origin.trimmed();
        if (!trimmed.isEmpty() && !out.contains(trimmed))
            out << trimmed;
    }
    return out;
}

} // namespace

ApiSwitch::ApiSwitch(RemoteRequests& requests, QObject* parent)
    : QObject(parent)
    , m_api(std::make_unique<HttpApi>(requests)) {
    m_api->setAllowedOrigins(origins());
    connect(m_api.get(), &HttpApi::servingChanged, this, &ApiSwitch::changed);
}

ApiSwitch::~ApiSwitch() = default;

quint16 ApiSwitch::port() const {
    bool ok = false;
    const int stored = ini::getValue(ini::iniData.apiPort).toInt(&ok);
    // The range is checked on the int, before narrowing: 65537 would otherwise wrap to port 1.
    // Text that is no number, or a port such as 80, gives the default.
    return ok && stored >= 1024 && stored <= 65535 ? quint16(stored) : HttpApi::defaultPort;
}

QStringList ApiSwitch::origins() const {
    return cleaned(ini::getValue(ini::iniData.apiOrigins).split(u'\n'));
}

QString ApiSwitch::started(quint16 port) {
    // Already there: requests at work go on.
    if (m_api->serving() && m_api->port() == port)
        return QString();
    const QString problem = m_api->start(port);
    if (problem.isEmpty())
        emit changed();
    return problem.isEmpty() ? QString() : QStringLiteral("本地接口无法开启：") + problem;
}

QString ApiSwitch::applyStored() {
    // Switched on already (by the window or veldra --serve): left as it is.
    if (m_api->serving() || !ini::value(ini::iniData.apiEnabled, false).toBool())
        return QString();
    const QString problem = started(port());
    return problem.isEmpty() ? state() : problem;
}

QString ApiSwitch::setEnabled(bool on) {
    // Already as wanted, for example on through serveNow(): only the choice is stored.
    if (on == m_api->serving())
        return store(ini::iniData.apiEnabled, on);
    QString problem;
    if (on)
        problem = started(port());
    else
        m_api->stop();
    // Stores whether the server now serves, not what was asked, so a start that leaves it off is
    // not remembered as on.
    const QString stored = store(ini::iniData.apiEnabled, m_api->serving());
    return problem.isEmpty() ? stored : problem;
}

QString ApiSwitch::setPort(quint16 port) {
    // Stored even while the server is off, or when moving it fails below; the new port then counts
    // at the next start.
    const QString stored = store(ini::iniData.apiPort, port);
    if (m_api->serving() && m_api->port() != port)
        if (const QString problem = started(port); !problem.isEmpty())
            return problem;
    return stored;
}

QString ApiSwitch::setOrigins(const QStringList& origins) {
    const QStringList kept = cleaned(origins);
    m_api->setAllowedOrigins(kept);
    return store(ini::iniData.apiOrigins, kept.join(u'\n'));
}

QString ApiSwitch::serveNow(quint16 port) {
    return started(port ? port : this->port());
}

QString ApiSwitch::state() const {
    if (!m_api->serving())
        return QStringLiteral("本地接口已关闭");
    return QStringLiteral("本地接口已开启：%1").arg(m_api->addresses().join(QStringLiteral("、")));
}
