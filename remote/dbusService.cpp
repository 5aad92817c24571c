/*
 * Offers the program on the session bus and turns bus calls into window commands or into requests
 * to RemoteRequests. Commands are answered within the call. Recognitions and translations go
 * through ask(), which holds the reply back, notes the request under its caller in m_asked and
 * sends the reply from the request's callback. An entry stays there until its answer comes or
 * callerLeft() finds the caller gone, and m_callers watches the callers that have entries.
 */
#include "remote/dbusService.h"

#include "remote/answerText.h"
#include "remote/remoteRequests.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

const QString DbusService::serviceName = QStringLiteral("io.github.veldra.Veldra");
const QString DbusService::objectPath = QStringLiteral("/io/github/veldra/Veldra");

namespace {

using Reply = RemoteRequests::Reply;
using Outcome = Reply::Outcome;

// Callers tell failures apart by these names, so changing one changes the interface.
const QString busyError = QStringLiteral("io.github.veldra.Veldra.Error.Busy");
const QString timedOutError = QStringLiteral("io.github.veldra.Veldra.Error.TimedOut");
const QString cancelledError = QStringLiteral("io.github.veldra.Veldra.Error.Cancelled");
const QString failedError = QStringLiteral("io.github.veldra.Veldra.Error.Failed");
const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

QString compact(const QJsonObject& json) {
    return QString::fromUtf8(QJsonDocument(answerText::safe(json)).toJson(QJsonDocument::Compact));
}

QString errorName(Outcome outcome) {
    switch (outcome) {
    case Outcome::refused:
        return invalidArgs;
    case Outcome::busy:
        return busyError;
    case Outcome::timedOut:
        return timedOutError;
    case Outcome::cancelled:
        return cancelledError;
    // A done request gets here only when its reply cannot be built as a success, such as a
    // recognition without "lines".
    case Outcome::done:
    case Outcome::failed:
        break;
    }
    return failedError;
}

// A recognition's answer is its JSON, a failed one included; a request that
// never reached an engine's verdict is an error reply.
QDBusMessage recognitionReply(const QDBusMessage& call, const Reply& reply) {
    // The key "lines" marks an answer that came from a recognition: a failed outcome with it is
    // still a normal reply, a busy one without it is the Busy error. A cancelled one is an error
    // even if it has lines.
    const bool recognition = reply.json.contains(QStringLiteral("lines"));
    if (recognition && reply.outcome != Outcome::cancelled)
        return call.createReply(compact(reply.json));
    return call.createErrorReply(errorName(reply.outcome), answerText::safe(reply.message));
}

} // namespace

DbusService::DbusService(RemoteRequests& requests, Window window, QObject* parent)
    : QObject(parent)
    , m_requests(requests)
    , m_window(std::move(window)) {}

DbusService::~DbusService() {
    // Without the name there is nothing to give back: registerOnSessionBus() takes its object off
    // again when the name is refused.
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
}

QString DbusService::registerOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("没有会话总线（%1）").arg(bus.lastError().message());
    // The object goes up before the name is taken, so whoever sees the name appear finds the
    // object already there. Only slots and signals marked Q_SCRIPTABLE are exported.
    if (!bus.registerObject(objectPath, this,
                            QDBusConnection::ExportScriptableSlots |
                                QDBusConnection::ExportScriptableSignals))
        return QStringLiteral("无法注册对象 %1").arg(objectPath);
    // Never queued behind another owner: one Veldra answers, or none.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> taken =
        bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply means the bus call itself failed and carries the bus's own error; a valid
    // one with another value means the name has an owner.
    if (!taken.isValid() || taken.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(objectPath);
        return taken.isValid() ? QStringLiteral("名称 %1 已被其他程序占用").arg(serviceName)
                               : taken.error().message();
    }
    m_registered = true;
    return QString();
}

void DbusService::announceRecognition(const QJsonObject& json) {
    emit Recognized(compact(json));
}

void DbusService::announceTranslation(const QJsonObject& json) {
    emit Translated(compact(json));
}

// Returning without an error lets QtDBus send the empty reply, so a caller learns that the command
// started, not how it ended.
void DbusService::command(const QString& name) {
    switch (m_window.runCommand(name)) {
    case CommandTable::Outcome::started:
        return;
    case CommandTable::Outcome::declined:
        sendErrorReply(
            busyError,
            QStringLiteral("Veldra 正忙（正在识别、设置快捷键或有对话框打开），没有执行“%1”")
                .arg(name));
        return;
    case CommandTable::Outcome::unknown:
        break;
    }
    sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), name);
}

void DbusService::Capture() {
    command(QStringLiteral("capture"));
}
void DbusService::CaptureTranslate() {
    command(QStringLiteral("capture-translate"));
}
void DbusService::Recapture() {
    command(QStringLiteral("recapture"));
}
void DbusService::RecognizeClipboard() {
    command(QStringLiteral("clipboard"));
}

void DbusService::ask(const Submit& submit, const ReplyTo& reply) {
    // Keeps QtDBus from replying when the slot returns, so the empty strings the slots return are
    // never sent.
    setDelayedReply(true);
    // The call and its connection can be asked for only while the slot runs, so copies are taken
    // for the callback.
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    if (!m_callers) {
        m_callers = new QDBusServiceWatcher(this);
        m_callers->setConnection(bus);
        m_callers->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(m_callers, &QDBusServiceWatcher::serviceUnregistered, this,
                &DbusService::callerLeft);
    }
    struct Asked {
        RemoteRequests::Id id = 0;
        bool answered = false;
    };
    // Shared, because the callback may run before submit() returns or long after ask() has ended.
    const auto asked = std::make_shared<Asked>();
    const QString caller = call.service();
    // The reply goes out through the copied connection even if this object is gone by then; only
    // the bookkeeping is skipped.
    QPointer<DbusService> self(this);
    asked->id = submit([=](const Reply& r) {
        asked->answered = true;
        bus.send(reply(call, r));
        // The watch ends with the caller's last request: with 4 and 5 open for one caller, the
        // answer to 4 leaves it and the answer to 5 removes it. If callerLeft() has already taken
        // the entries, remove() finds none and nothing more happens.
        if (self && self->m_asked.remove(caller, asked->id) && !self->m_asked.contains(caller))
            self->m_callers->removeWatchedService(caller);
    });
    // A refusal is answered before the id comes back.
    if (asked->answered || caller.isEmpty())
        return;
    // Entered only now, since the id is known once submit() has returned. An already answered
    // request must not get here, as nothing would take its entry out again.
    m_asked.insert(caller, asked->id);
    m_callers->addWatchedService(caller);
}

void DbusService::callerLeft(const QString& caller) {
    // The ids are copied and the entries dropped before the requests are abandoned, so a callback
    // run by abandon() finds no entry and the loop does not walk a changing container.
    const QList<RemoteRequests::Id> ids = m_asked.values(caller);
    m_asked.remove(caller);
    m_callers->removeWatchedService(caller);
    for (const RemoteRequests::Id id : ids)
        m_requests.abandon(id);
}

QString DbusService::RecognizeFile(const QString& path, const QVariantMap& options) {
    // Veldra's working folder is not the caller's.
    if (!QDir::isAbsolutePath(path)) {
        // The echoed path is cleaned first and then cut to 200 characters, which bounds the error
        // text.
        sendErrorReply(
            invalidArgs,
            QStringLiteral("文件路径应是绝对路径：%1").arg(answerText::safe(path).left(200)));
        return QString();
    }
    ask(
        [this, path, options](RemoteRequests::Answer done) {
            return m_requests.recognizeFile(path, options, QStringLiteral("D-Bus"),
                                            std::move(done));
        },
        recognitionReply);
    return QString();
}

QString DbusService::RecognizeImage(const QByteArray& bytes, const QVariantMap& options) {
    ask(
        [this, bytes, options](RemoteRequests::Answer done) {
            return m_requests.recognizeBytes(bytes, QString(), options, QStringLiteral("D-Bus"),
                                             std::move(done));
        },
        recognitionReply);
    return QString();
}

QString DbusService::Translate(const QString& text, const QString& from, const QString& to,
                               const QString& service, QString& answeredBy) {
    requestOptions::Translation request;
    // Options are checked before ask(), so a refused translation is answered at once and never
    // becomes a request.
    try {
        request = requestOptions::translation(text, from, to, service);
    } catch (const requestOptions::Refused& e) {
        sendErrorReply(invalidArgs, answerText::safe(e.message()));
        return QString();
    }
    ask(
        [this, request](RemoteRequests::Answer done) {
            return m_requests.translate(request, QStringLiteral("D-Bus"), std::move(done));
        },
        [](const QDBusMessage& call, const Reply& r) {
            // With a delayed reply QtDBus does not gather the return value and the out argument,
            // so both are listed here, in the order the introspection gives: translation, then
            // answeredBy.
            return r.outcome == Outcome::done
                       ? call.createReply(
                             {answerText::safe(r.json.value(QStringLiteral("text")).toString()),
                              r.json.value(QStringLiteral("service")).toString()})
                       : call.createErrorReply(errorName(r.outcome), answerText::safe(r.message));
        });
    answeredBy.clear();
    return QString();
}

void DbusService::Show() {
    m_window.show();
}

void DbusService::Quit() {
    // After the reply has gone out.
    QTimer::singleShot(0, this, [this] { m_window.quit(); });
}
