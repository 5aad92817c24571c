#pragma once

#include "flows/commandTable.h"
#include "remote/remoteRequests.h"

#include <QByteArray>
#include <QDBusContext>
#include <QDBusMessage>
#include <QJsonObject>
#include <QMultiHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusServiceWatcher;

// The running Veldra on the session bus, as io.github.veldra.Veldra at
// /io/github/veldra/Veldra: the commands of `veldra --capture` and the like
// (under the same busy rules), recognition of a picture file or of a
// picture's bytes, translation, and signals for each recognition and
// translation. Recognitions and translations are answered when they end
// (delayed replies), so the window never waits for a caller; callers should
// allow more than the bus's default 25 seconds.
class DbusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_DISABLE_COPY(DbusService)
    Q_CLASSINFO("D-Bus Interface", "io.github.veldra.Veldra")
    // Named arguments for those who read the introspection.
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"io.github.veldra.Veldra\">\n"
                "    <method name=\"Capture\"/>\n"
                "    <method name=\"CaptureTranslate\"/>\n"
                "    <method name=\"Recapture\"/>\n"
                "    <method name=\"RecognizeClipboard\"/>\n"
                "    <method name=\"RecognizeFile\">\n"
                "      <arg name=\"path\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"options\" type=\"a{sv}\" direction=\"in\"/>\n"
                "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.In1\" "
                "value=\"QVariantMap\"/>\n"
                "      <arg name=\"json\" type=\"s\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"RecognizeImage\">\n"
                "      <arg name=\"bytes\" type=\"ay\" direction=\"in\"/>\n"
                "      <arg name=\"options\" type=\"a{sv}\" direction=\"in\"/>\n"
                "      <annotation name=\"org.qtproject.QtDBus.QtTypeName.In1\" "
                "value=\"QVariantMap\"/>\n"
                "      <arg name=\"json\" type=\"s\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"Translate\">\n"
                "      <arg name=\"text\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"from\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"to\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"service\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"translation\" type=\"s\" direction=\"out\"/>\n"
                "      <arg name=\"answeredBy\" type=\"s\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"Show\"/>\n"
                "    <method name=\"Quit\"/>\n"
                "    <signal name=\"Recognized\">\n"
                "      <arg name=\"json\" type=\"s\"/>\n"
                "    </signal>\n"
                "    <signal name=\"Translated\">\n"
                "      <arg name=\"json\" type=\"s\"/>\n"
                "    </signal>\n"
                "  </interface>\n")

public:
    static const QString serviceName;
    static const QString objectPath;

    // What the window does for the bus.
    struct Window {
        std::function<CommandTable::Outcome(const QString& command)> runCommand;
        std::function<void()> show;
        std::function<void()> quit;
    };

    DbusService(RemoteRequests& requests, Window window, QObject* parent = nullptr);
    ~DbusService() override;

    // Takes the name on the session bus; why not, when it cannot (no bus,
    // the name taken), empty when it serves.
    QString registerOnSessionBus();

    // A recognition or translation the window made, for the signals.
    void announceRecognition(const QJsonObject& json);
    void announceTranslation(const QJsonObject& json);

public slots:
    Q_SCRIPTABLE void Capture();
    Q_SCRIPTABLE void CaptureTranslate();
    Q_SCRIPTABLE void Recapture();
    Q_SCRIPTABLE void RecognizeClipboard();
    // The JSON object `veldra-ocr --json` prints for the picture; a failed
    // recognition has its "error" there. Wrong options are an error reply.
    Q_SCRIPTABLE QString RecognizeFile(const QString& path, const QVariantMap& options);
    Q_SCRIPTABLE QString RecognizeImage(const QByteArray& bytes, const QVariantMap& options);
    // The translation and the service that made it.
    Q_SCRIPTABLE QString Translate(const QString& text, const QString& from, const QString& to,
                                   const QString& service, QString& answeredBy);
    Q_SCRIPTABLE void Show();
    Q_SCRIPTABLE void Quit();

signals:
    Q_SCRIPTABLE void Recognized(const QString& json);
    Q_SCRIPTABLE void Translated(const QString& json);

private:
    using Submit = std::function<RemoteRequests::Id(RemoteRequests::Answer)>;
    using ReplyTo = std::function<QDBusMessage(const QDBusMessage&, const RemoteRequests::Reply&)>;

    void command(const QString& name);
    // Submits the call's request with a delayed reply, and follows its
    // caller: one that leaves the bus before the answer has its request
    // dropped, or cancelled when it runs, instead of holding the window.
    void ask(const Submit& submit, const ReplyTo& reply);
    void callerLeft(const QString& caller);

    RemoteRequests& m_requests;
    Window m_window;
    bool m_registered = false;
    QDBusServiceWatcher* m_callers = nullptr;
    QMultiHash<QString, RemoteRequests::Id> m_asked; // by the caller's unique name
};
