#pragma once

#include "remote/requestOptions.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class OperationGate;
class QImage;
class QThreadPool;
namespace core {
class Operation;
}
namespace recognizer {
struct Recognition;
}

// The work other programs ask of the running Veldra, over D-Bus or the local
// HTTP API: recognising a picture they hand over or name, and translating a
// text. The program runs one operation at a time, so each request waits its
// turn at the window's gate, in a queue of bounded length and for a bounded
// time, and then runs under the gate like the window's own work: the window
// shows it busy and 取消 stops it. It changes nothing in the window's texts,
// the clipboard or the history. Every request is answered exactly once, on
// the GUI thread, unless it is abandoned first.
class RemoteRequests : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(RemoteRequests)

public:
    struct Reply {
        enum class Outcome {
            done,      // recognised or translated
            failed,    // the recognition or translation failed: `json` says why
            refused,   // the request itself is wrong (an option, the picture)
            busy,      // too many requests wait already
            timedOut,  // the program stayed busy for longer than waitLimit
            cancelled, // by the user, or the program is ending
        };
        Outcome outcome = Outcome::failed;
        // The recognition as `veldra-ocr --json` prints it; for a
        // translation its text, service and time; otherwise {"error": …}.
        QJsonObject json;
        QString message; // the cause, fit to show; empty when done
    };
    using Answer = std::function<void(const Reply&)>;
    using Id = quint64;

    // Requests waiting beyond the running one are refused as busy.
    static constexpr int maximumWaiting = 4;
    // How long a request may wait for the program to be free.
    static constexpr std::chrono::seconds waitLimit{60};
    // Pictures handed over, whatever their form, are refused beyond this.
    static constexpr qint64 maximumPictureBytes = 64 << 20;

    // `defaults`: the window's current engine and language, for requests
    // that name none.
    RemoteRequests(OperationGate& gate, std::function<requestOptions::Recognition()> defaults,
                   QObject* parent = nullptr);
    ~RemoteRequests() override;

    // `via` names the asker in the status bar ("D-Bus", "HTTP"). Each returns
    // an id for abandon(); an answer may come before it returns (a refusal).
    // `name`: the picture's name in the answer; may be empty.
    Id recognizeBytes(const QByteArray& bytes, const QString& name, const QVariantMap& options,
                      const QString& via, Answer answer);
    // The file as this user may read it; `path` is also its name in the answer.
    Id recognizeFile(const QString& path, const QVariantMap& options, const QString& via,
                     Answer answer);
    Id translate(const requestOptions::Translation& request, const QString& via, Answer answer);
    // The asker is gone: a waiting request is dropped, a running one cancelled.
    // Its answer never comes.
    void abandon(Id id);

signals:
    // Each finished recognition and translation, as answered.
    void recognized(const QJsonObject& json);
    void translated(const QJsonObject& json);
    void status(const QString& text, int timeout = 0);

private:
    struct Job;
    Id submit(std::unique_ptr<Job> job);
    void pump();
    void expire();
    void run(std::unique_ptr<Job> job);
    void readPicture();
    void recognize(const QImage& picture);
    void answerRecognition(const recognizer::Recognition& result);
    void startTranslation();
    void finish(const Reply& reply);
    void answerNow(Answer& answer, const Reply& reply);

    OperationGate& m_gate;
    std::function<requestOptions::Recognition()> m_defaults;
    std::deque<std::unique_ptr<Job>> m_waiting;
    std::unique_ptr<Job> m_running;
    std::shared_ptr<core::Operation> m_operation; // the running job's, shared with its worker
    std::unique_ptr<QThreadPool> m_workers;
    Id m_lastId = 0;
};
