/*
 * Runs one piece of work on its own thread and reports its end through the owner's event loop.
 * start() puts the work into a Run and starts the thread, runBound() executes it and keeps what it
 * threw, and the queued finished signal brings ended(), which calls `done`. A set m_run marks the
 * object as busy.
 */
#include "core/offThread.h"

#include "core/operation.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

struct OffThread::Run {
    std::shared_ptr<core::Operation> operation;
    std::function<void()> work;
    std::function<void(std::exception_ptr)> done;
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread;

    // An exception must not leave the thread's function, so it is stored. `failure` needs no lock:
    // the other thread reads it only after waiting for this one.
    void runBound() {
        const core::OperationScope scope(operation.get());
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

OffThread::OffThread(QObject* parent)
    : QObject(parent) {}

OffThread::~OffThread() {
    if (!m_run)
        return;
    // Bounded by the work's own deadline; a cancel ends it much sooner.
    if (m_run->operation)
        m_run->operation->cancel();
    // A QThread must not be destroyed while it runs, so this comes before m_run is freed.
    m_run->thread->wait();
}

bool OffThread::start(std::shared_ptr<core::Operation> operation, std::function<void()> work,
                      std::function<void(std::exception_ptr)> done) {
    if (m_run)
        return false;
    auto run = std::make_unique<Run>();
    run->operation = std::move(operation);
    run->work = std::move(work);
    run->done = std::move(done);
    if (!QCoreApplication::instance()) {
        run->runBound();
        run->done(run->failure);
        return true;
    }
    Run* r = run.get();
    r->thread.reset(QThread::create([r] { r->runBound(); }));
    // Queued to this object: dropped with it, never delivered into a dead flow.
    connect(r->thread.get(), &QThread::finished, this, &OffThread::ended, Qt::QueuedConnection);
    m_run = std::move(run);
    // Started last: the signal is connected and m_run is set before the work can end.
    r->thread->start();
    return true;
}

void OffThread::ended() {
    // Emptying m_run first makes running() false, so `done` can call start() again.
    std::unique_ptr<Run> run = std::move(m_run);
    if (!run)
        return;
    // finished is emitted while the thread is still winding down; the QThread may be deleted only
    // after its real end.
    run->thread->wait();
    const std::function<void(std::exception_ptr)> done = std::move(run->done);
    const std::exception_ptr failure = run->failure;
    // The work and what it held go before `done`, which may start more.
    run.reset();
    done(failure);
}

// `failure` must not be null, as rethrowing a null pointer is undefined.
QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}
