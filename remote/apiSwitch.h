#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class HttpApi;
class RemoteRequests;

// The local HTTP API as the user set it: on or off (off at first), its port
// and the web origins allowed to call it, kept in the settings. `veldra
// --serve` switches it on for one run without changing them.
class ApiSwitch : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(ApiSwitch)

public:
    explicit ApiSwitch(RemoteRequests& requests, QObject* parent = nullptr);
    // Stops the API before `requests` may go.
    ~ApiSwitch() override;

    HttpApi& api() { return *m_api; }

    // At start: serves when the settings say so. What the user should be
    // told; empty when nothing.
    QString applyStored();
    // The window's choices, stored. Each returns why it failed, or empty.
    QString setEnabled(bool on);
    QString setPort(quint16 port);
    QString setOrigins(const QStringList& origins);
    // For this run only, on `port` (0: the stored one).
    QString serveNow(quint16 port);

    quint16 port() const;
    QStringList origins() const;
    // A line for the status bar: where it serves, or that it is off.
    QString state() const;

signals:
    // Serving started or stopped, or its port or token changed.
    void changed();

private:
    QString started(quint16 port);

    std::unique_ptr<HttpApi> m_api;
};
