#include "app/singleInstance.h"

#include "platform/localFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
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
    return QDir(localFiles::privateRuntimeFolder()).filePath(QStringLiteral("veldra-instance"));
}

QString SingleInstance::lockPath() {
    return QDir(localFiles::privateRuntimeFolder())
        .filePath(QStringLiteral("veldra-instance.lock"));
}

SingleInstance::Claim SingleInstance::claim(const QString& command) {
    const QDeadlineTimer deadline(handOverLimitMs);
    QString noFolder;
    if (localFiles::privateRuntimeFolder(&noFolder).isEmpty()) {
        // Alone: a socket where others could listen would hand them our commands.
        m_listenError = noFolder;
        return Claim::first;
    }
    // Held only by a running process: a crashed one, or a file someone wrote,
    // stops no one.
    m_lock = std::make_unique<localFiles::FileLock>(lockPath());
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(remaining(deadline)))
            return exchange(socket, command, deadline);
        // No one listens. Either no Veldra runs (a socket file left by a crash
        // refuses connections) or the one holding the lock is still starting.
        const localFiles::FileLock::State lock = m_lock->tryLock();
        if (lock == localFiles::FileLock::State::held) {
            listen();
            return Claim::first;
        }
        if (lock == localFiles::FileLock::State::unusable) {
            // Without a usable lock run anyway, alone.
            m_listenError = m_lock->problem();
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
            // Command names are lower-case words joined by hyphens ("capture-translate"),
            // perhaps with a number ("serve 8080").
            static const QRegularExpression name(
                QStringLiteral("^[a-z][a-z-]{0,31}( [0-9]{1,5})?$"));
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
