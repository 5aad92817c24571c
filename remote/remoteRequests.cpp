/*
 * Queues recognition and translation requests and runs them one at a time under the gate. The
 * public calls build a Job and submit() it; pump(), run from the event loop, takes the oldest, and
 * run() claims the gate. The work happens on m_workers and its result is posted back to this
 * object's thread, where finish() answers; ending the gate then triggers the next pump(). Workers
 * get copies and a shared Operation and leave the queue and m_running alone, so these need no lock
 * as long as callers stay on this object's thread.
 */
#include "remote/remoteRequests.h"

#include "core/failureReport.h"
#include "core/operation.h"
#include "flows/operationGate.h"
#include "layout/layoutJson.h"
#include "platform/localFiles.h"
#include "recognizer/ocr.h"
#include "recognizer/pictureInput.h"
#include "recognizer/recognitionJson.h"
#include "translation/lingoRelay.h"
#include "translation/translationFailure.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace {

using Reply = RemoteRequests::Reply;
using Outcome = Reply::Outcome;

// The asker gets the cause in its answer; nothing is shown in the window.
class Unshown final : public FailureReport {
public:
    void report(Kind, const QString&, const QString&) override {}
};

// The same text goes into the JSON for programs and into `message` for showing.
Reply errorReply(Outcome outcome, const QString& message) {
    return {outcome, QJsonObject{{QStringLiteral("error"), message}}, message};
}

} // namespace

struct RemoteRequests::Job {
    enum class Kind { picture, file, translation };
    // submit() numbers from 1, so 0 means the job was never queued.
    Id id = 0;
    Kind kind = Kind::picture;
    QString via;
    // Empty once the request has been answered or abandoned; answerNow() then does nothing.
    Answer answer;
    // Starts when the job is built and bounds the wait only: once run() has claimed the gate,
    // nothing looks at it again.
    QDeadlineTimer waiting{RemoteRequests::waitLimit};
    // A picture: its bytes or its file, and its name in the answer.
    QByteArray bytes;
    QString name;
    requestOptions::Recognition recognition;
    requestOptions::Translation translation;
};

RemoteRequests::RemoteRequests(OperationGate& gate,
                               std::function<requestOptions::Recognition()> defaults,
                               QObject* parent)
    : QObject(parent)
    , m_gate(gate)
    , m_defaults(std::move(defaults))
    , m_workers(std::make_unique<QThreadPool>()) {
    m_workers->setMaxThreadCount(1);
    // The window's turn ends: the next request may start.
    connect(&gate, &OperationGate::busyChanged, this, [this](bool busy) {
        // Posted rather than called, so that finish(), which ends the gate, has returned before
        // the next job starts.
        if (!busy)
            QTimer::singleShot(0, this, &RemoteRequests::pump);
    });
    // m_operation is set only while a request of ours runs, so cancelling the window's own work
    // does nothing here.
    connect(&gate, &OperationGate::cancelling, this, [this] {
        if (m_operation)
            m_operation->cancel();
    });
}

RemoteRequests::~RemoteRequests() {
    // A worker still reading or translating stops at once; none outlives us.
    if (m_operation)
        m_operation->cancel();
    // A result the worker has already posted is dropped with this object, so the running request
    // gets its answer here and not from finish().
    m_workers->waitForDone();
    // Every request is answered, also when the program ends.
    const Reply ending = errorReply(Outcome::cancelled, QStringLiteral("Veldra 正在退出"));
    if (m_running)
        answerNow(m_running->answer, ending);
    for (const std::unique_ptr<Job>& job : m_waiting)
        answerNow(job->answer, ending);
}

RemoteRequests::Id RemoteRequests::recognizeBytes(const QByteArray& bytes, const QString& name,
                                                  const QVariantMap& options, const QString& via,
                                                  Answer answer) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::picture;
    job->bytes = bytes;
    job->name = name;
    job->via = via;
    job->answer = std::move(answer);
    try {
        // The defaults are fetched for each request, so it uses the window's choice at the moment
        // it arrives, not when it is run.
        job->recognition = requestOptions::recognition(options, m_defaults());
    } catch (const requestOptions::Refused& e) {
        answerNow(job->answer, errorReply(Outcome::refused, e.message()));
        // An id is still returned, though the job was never queued; passing it to abandon() finds
        // nothing and is harmless.
        return ++m_lastId;
    }
    // Exactly 67108864 bytes (64 << 20) still pass; one more is refused before the job can take a
    // place in the queue.
    if (bytes.size() > maximumPictureBytes) {
        answerNow(job->answer,
                  errorReply(Outcome::refused, QStringLiteral("图片太大：%1 字节，上限 %2 字节")
                                                   .arg(bytes.size())
                                                   .arg(maximumPictureBytes)));
        return ++m_lastId;
    }
    return submit(std::move(job));
}

RemoteRequests::Id RemoteRequests::recognizeFile(const QString& path, const QVariantMap& options,
                                                 const QString& via, Answer answer) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::file;
    // For a file job the name is also the path that readPicture() opens, so it must not be
    // shortened or prettied.
    job->name = path;
    job->via = via;
    job->answer = std::move(answer);
    try {
        job->recognition = requestOptions::recognition(options, m_defaults());
    } catch (const requestOptions::Refused& e) {
        answerNow(job->answer, errorReply(Outcome::refused, e.message()));
        return ++m_lastId;
    }
    return submit(std::move(job));
}

RemoteRequests::Id RemoteRequests::translate(const requestOptions::Translation& request,
                                             const QString& via, Answer answer) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::translation;
    job->translation = request;
    job->via = via;
    job->answer = std::move(answer);
    return submit(std::move(job));
}

// An id already answered, or refused before it was queued, matches nothing and is ignored.
void RemoteRequests::abandon(Id id) {
    if (m_running && m_running->id == id) {
        // The job stays in m_running until its worker reports back: finish() must still end the
        // gate, and the posted results read m_running. With the answer emptied, that finish()
        // tells nobody.
        m_running->answer = nullptr;
        if (m_operation)
            m_operation->cancel();
        return;
    }
    const auto found =
        std::find_if(m_waiting.begin(), m_waiting.end(),
                     [id](const std::unique_ptr<Job>& job) { return job->id == id; });
    if (found != m_waiting.end())
        m_waiting.erase(found);
}

void RemoteRequests::answerNow(Answer& answer, const Reply& reply) {
    // Taken out before the call, so a callback that comes back into this class cannot cause a
    // second answer. A moved-from std::function has no defined content, hence the explicit
    // nullptr.
    const Answer taken = std::move(answer);
    answer = nullptr;
    if (taken)
        taken(reply);
}

RemoteRequests::Id RemoteRequests::submit(std::unique_ptr<Job> job) {
    job->id = ++m_lastId;
    const Id id = job->id;
    // The running job is not counted: with one running and four waiting, the next request is
    // answered as busy before this returns.
    if (int(m_waiting.size()) >= maximumWaiting) {
        answerNow(job->answer,
                  errorReply(Outcome::busy,
                             QStringLiteral("Veldra 正忙：已有 %1 个请求在等待，请稍后再试")
                                 .arg(m_waiting.size())));
        return id;
    }
    m_waiting.push_back(std::move(job));
    // From the event loop: the caller has its id before anything is answered.
    QTimer::singleShot(0, this, &RemoteRequests::pump);
    QTimer::singleShot(std::chrono::milliseconds(waitLimit) + std::chrono::milliseconds(50), this,
                       &RemoteRequests::expire);
    return id;
}

void RemoteRequests::expire() {
    // Every job waits equally long and joins at the back, so the front one expires first and the
    // loop can stop at the first that has time left.
    while (!m_waiting.empty() && m_waiting.front()->waiting.hasExpired()) {
        std::unique_ptr<Job> job = std::move(m_waiting.front());
        // Out of the queue before it is answered, so a callback that submits or abandons finds the
        // queue in order.
        m_waiting.pop_front();
        answerNow(job->answer,
                  errorReply(Outcome::timedOut,
                             QStringLiteral("Veldra 一直在忙（正在识别、翻译或截图），等待了 %1 "
                                            "秒仍未轮到这个请求")
                                 .arg(waitLimit.count())));
    }
}

void RemoteRequests::pump() {
    // Before the checks below, so that a request whose time has passed is told so even while the
    // gate is busy, and is never started late.
    expire();
    // Several pumps may be pending at once, one from each submit(); the surplus ones end here.
    if (m_running || m_waiting.empty() || m_gate.busy())
        return;
    std::unique_ptr<Job> job = std::move(m_waiting.front());
    m_waiting.pop_front();
    run(std::move(job));
}

void RemoteRequests::run(std::unique_ptr<Job> job) {
    const bool translation = job->kind == Job::Kind::translation;
    const QString doing = translation ? QStringLiteral("翻译") : QStringLiteral("识别");
    if (!m_gate.begin(QStringLiteral("正在为其他程序（%1）%2……").arg(job->via, doing))) {
        // Back to the front, not the end: it keeps its turn, and the queue stays ordered by
        // deadline as expire() needs. The deadline goes on running.
        m_waiting.push_front(std::move(job));
        return;
    }
    m_running = std::move(job);
    // A fresh one for each job, so that an earlier cancel cannot stop this one.
    m_operation = std::make_shared<core::Operation>();
    if (translation)
        startTranslation();
    else
        readPicture();
}

void RemoteRequests::readPicture() {
    // Reading and decoding a large picture takes a moment: off the GUI thread.
    const Job& job = *m_running;
    const bool fromFile = job.kind == Job::Kind::file;
    // Copied for the worker, which must not read m_running; QByteArray shares its data, so a large
    // picture is not duplicated.
    const QByteArray bytes = job.bytes;
    const QString name = job.name;
    // The destructor waits for the pool, so the object still exists whenever the worker posts to
    // it.
    QPointer<RemoteRequests> self(this);
    m_workers->start([self, fromFile, bytes, name] {
        // Runs on the worker. Failures thrown as Refused or std::exception become text here,
        // because an exception leaving a pool thread would end the program.
        QImage picture;
        QString refusal;
        try {
            picture = fromFile ? pictureInput::readFile(QFile::encodeName(name))
                               : pictureInput::decode(bytes, name.isEmpty() ? QStringLiteral("图片")
                                                                            : name);
        } catch (const pictureInput::Refused& e) {
            refusal = e.message();
        } catch (const std::exception& e) {
            refusal = QString::fromStdString(e.what());
        }
        QMetaObject::invokeMethod(
            self,
            [self, picture, refusal] {
                if (!self)
                    return;
                // Covers a thrown refusal and a reader that returned no picture without a reason.
                // The answer keeps the form of a recognition (file, engine, error, a layout of no
                // lines), so programs can parse it like the others.
                if (picture.isNull()) {
                    const requestOptions::Recognition& chosen = self->m_running->recognition;
                    recognitionJson::Facts facts;
                    facts.file = self->m_running->name;
                    facts.engine = chosen.engine;
                    facts.error = refusal.isEmpty() ? QStringLiteral("无法读取图片") : refusal;
                    QJsonObject json = recognitionJson::compose(facts);
                    layoutJson::add(json, LineList(), chosen.layout);
                    self->finish({Outcome::refused, json, facts.error});
                    return;
                }
                self->recognize(picture);
            },
            Qt::QueuedConnection);
    });
}

void RemoteRequests::recognize(const QImage& picture) {
    // Reading ran without an OperationScope, so a cancel that came during it is noticed only here,
    // before the costly part starts.
    if (m_operation->isCancelled()) {
        finish(errorReply(Outcome::cancelled, QStringLiteral("识别已取消")));
        return;
    }
    // Off the GUI thread too: the window goes on meanwhile.
    const requestOptions::Recognition chosen = m_running->recognition;
    // Shared, because the scope below gets a bare pointer: the worker's copy keeps the Operation
    // alive whatever happens to m_operation.
    const std::shared_ptr<core::Operation> operation = m_operation;
    QPointer<RemoteRequests> self(this);
    m_workers->start([self, picture, chosen, operation] {
        Unshown unshown;
        recognizer::Recognition result;
        {
            const core::OperationScope scope(operation.get());
            result = recognizer::recognize(unshown, picture, chosen.engine, chosen.language);
        }
        QMetaObject::invokeMethod(
            self,
            [self, result] {
                if (self)
                    self->answerRecognition(result);
            },
            Qt::QueuedConnection);
    });
}

void RemoteRequests::answerRecognition(const recognizer::Recognition& result) {
    QJsonObject json = recognitionJson::fromRecognition(result, m_running->name);
    // The "error" key decides here and below: with it set, the layout is made from no lines, even
    // if the result carries some.
    layoutJson::add(json, json.contains(QStringLiteral("error")) ? LineList() : result.lines,
                    m_running->recognition.layout);
    // A cancelled recognition is answered but not announced: neither status nor recognized is
    // emitted.
    if (result.cancelled) {
        finish({Outcome::cancelled, json, result.cause});
        return;
    }
    const bool done = !json.contains(QStringLiteral("error"));
    const QString message = json.value(QStringLiteral("error")).toString();
    emit status(done ? QStringLiteral("已为其他程序（%1）识别一张图片：%2 行，用时 %3 秒")
                           .arg(m_running->via)
                           .arg(json.value(QStringLiteral("lines")).toArray().size())
                           .arg(result.seconds, 0, 'f', 2)
                     : QStringLiteral("为其他程序（%1）识别失败：%2").arg(m_running->via, message));
    // Emitted for failures too, the JSON then holding "error"; translated, by contrast, is emitted
    // for successes alone.
    emit recognized(json);
    finish({done ? Outcome::done : Outcome::failed, json, message});
}

void RemoteRequests::startTranslation() {
    // Copied, as the worker and the posted call both use it; the latter echoes it in the answer.
    const requestOptions::Translation request = m_running->translation;
    const std::shared_ptr<core::Operation> operation = m_operation;
    QPointer<RemoteRequests> self(this);
    m_workers->start([self, request, operation] {
        lingoRelay::Outcome outcome;
        {
            const core::OperationScope scope(operation.get());
            outcome =
                lingoRelay::translate(request.text, request.from, request.to, request.service);
        }
        QMetaObject::invokeMethod(
            self,
            [self, request, outcome] {
                if (!self)
                    return;
                // With 自动检测, what was found, and the target it led to
                // (text already in the target language goes the other way).
                QJsonObject json{{QStringLiteral("source"), request.text},
                                 {QStringLiteral("from"), ids::sourceLabelOf(request.from)},
                                 {QStringLiteral("to"),
                                  ids::translationLabel(outcome.ok ? outcome.target : request.to)},
                                 {QStringLiteral("seconds"), outcome.seconds}};
                // Left out of the JSON when nothing was detected, so a program must test for the
                // key.
                if (outcome.detected)
                    json[QStringLiteral("detected")] = ids::translationLabel(*outcome.detected);
                if (outcome.ok) {
                    json[QStringLiteral("text")] = outcome.text;
                    json[QStringLiteral("service")] = outcome.service;
                    emit self->status(QStringLiteral("已为其他程序（%1）翻译：%2，用时 %3 秒")
                                          .arg(self->m_running->via, outcome.service)
                                          .arg(outcome.seconds, 0, 'f', 1));
                    emit self->translated(json);
                    self->finish({Outcome::done, json, QString()});
                    return;
                }
                // The services asked and their causes, as the window tells them.
                const QString message = translationFailure::message(outcome);
                // The request's own fields stay beside "error" and "causes", so a failed answer
                // still shows what was asked.
                json[QStringLiteral("error")] = message;
                json[QStringLiteral("causes")] = QJsonArray::fromStringList(outcome.causes);
                if (!outcome.cancelled)
                    emit self->status(
                        QStringLiteral("为其他程序（%1）翻译失败").arg(self->m_running->via));
                self->finish(
                    {outcome.cancelled ? Outcome::cancelled : Outcome::failed, json, message});
            },
            Qt::QueuedConnection);
    });
}

// Every job that got through the gate in run() must end here exactly once. Without it the gate
// would stay busy and the requests behind it would time out.
void RemoteRequests::finish(const Reply& reply) {
    // Emptied before the answer goes out, while the gate is still held: a callback may submit
    // again, but pump() starts nothing until end().
    std::unique_ptr<Job> job = std::move(m_running);
    m_operation.reset();
    // The gate's end starts the next request (busyChanged), after this answer.
    answerNow(job->answer, reply);
    m_gate.end();
}
