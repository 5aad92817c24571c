#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
namespace localFiles {
class FileLock;
}

// One running Veldra per user. A later start hands its command ("show",
// "capture", ...) to the running one over a local socket in the user's
// runtime folder and ends; the first start keeps a lock file for as long as
// it runs and takes the commands of later starts.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(SingleInstance)

public:
    enum class Claim {
        first,      // no Veldra ran: this one listens now and runs the command itself
        handedOver, // the running one took the command
        declined,   // the running one is busy and did not run it
        unknown,    // the running one does not know the command
        noAnswer,   // a running one did not answer within the time limit
    };
    // What the running instance answers for a command.
    enum class Answer { done, declined, unknown };
    using Handler = std::function<Answer(const QString& command)>;

    // The limit for reaching a running instance and hearing its answer.
    static constexpr int handOverLimitMs = 5000;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `command` to a running instance, or becomes the first one. A lock
    // left by a process that no longer runs, and its socket, are no obstacle.
    // Without a private folder for the socket it runs alone (listenError()).
    Claim claim(const QString& command);
    // Why listening failed after Claim::first; empty when it listens.
    QString listenError() const { return m_listenError; }
    // Runs each command of a later start; set by the first instance. The
    // handler answers at once: the work it starts must not run inside it.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // The socket and lock file of the current user.
    static QString socketPath();
    static QString lockPath();

private:
    void listen();
    void serve();

    std::unique_ptr<localFiles::FileLock> m_lock;
    QLocalServer* m_server = nullptr;
    Handler m_handler;
    QString m_listenError;
};
