#include "app/singleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

// A line each way: the command name, then the answer.
const QByteArray doneWord = "done";
const QByteArray declinedWord = "declined";
const QByteArray unknownWord = "unknown";

// A connection that sends no command in this time is dropped, so a stuck
// client cannot hold the first instance's attention.
constexpr int serveLimitMs = 2000;
constexpr int longestLine = 64;

QString runtimeFolder() {
    // Per user and private (0700) by definition; Qt falls back to a private
    // folder of its own when the variable is missing.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

int remaining(const QDeadlineTimer& deadline) {
    return static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
}

SingleInstance::Claim exchange(QLocalSocket& socket, const QString& command,
                               const QDeadlineTimer& deadline) {
    socket.write(command.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(remaining(deadline)))
        return SingleInstance::Claim::noAnswer;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remaining(deadline)))
            return SingleInstance::Claim::noAnswer;
    }
    const QByteArray answer = socket.readLine().trimmed();
    if (answer == doneWord)
        return SingleInstance::Claim::handedOver;
    if (answer == declinedWord)
        return SingleInstance::Claim::declined;
    if (answer == unknownWord)
        return SingleInstance::Claim::unknown;
    return SingleInstance::Claim::noAnswer;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent) {}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close(); // removes the socket file
}

QString SingleInstance::socketPath() {
    return QDir(runtimeFolder()).filePath(QStringLiteral("veldra-instance"));
}

QString SingleInstance::lockPath() {
    return QDir(runtimeFolder()).filePath(QStringLiteral("veldra-instance.lock"));
}

SingleInstance::Claim SingleInstance::claim(const QString& command) {
    const QDeadlineTimer deadline(handOverLimitMs);
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(remaining(deadline)))
            return exchange(socket, command, deadline);
        // No one listens. Either no Veldra runs (a socket file left by a crash
        // refuses connections) or the one holding the lock is still starting.
        if (m_lock->tryLock(0) || m_lock->error() != QLockFile::LockFailedError) {
            // Without a usable lock (an unwritable folder) run anyway, alone.
            listen();
            return Claim::first;
        }
        if (deadline.hasExpired())
            return Claim::noAnswer;
        QThread::msleep(50);
    }
}

void SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file here belongs to a process that is gone.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath())) {
        m_listenError = m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

void SingleInstance::serve() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(serveLimitMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > longestLine)
                    socket->abort();
                return;
            }
            const QString command = QString::fromUtf8(socket->readLine(longestLine)).trimmed();
            static const QRegularExpression name(QStringLiteral("^[a-z]{1,32}$"));
            Answer answer = Answer::unknown;
            if (m_handler && name.match(command).hasMatch())
                answer = m_handler(command);
            const QByteArray word = answer == Answer::done       ? doneWord
                                    : answer == Answer::declined ? declinedWord
                                                                 : unknownWord;
            socket->write(word + '\n');
            socket->disconnectFromServer(); // after the answer is written
        });
    }
}
