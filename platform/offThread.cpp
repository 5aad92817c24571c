/*
 * Carries the caller's operation into a worker thread and any exception back out, with a nested
 * event loop bridging the wait.
 */
#include "platform/offThread.h"

#include "core/operation.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

void runOffThread(const std::function<void()>& work) {
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    core::Operation* operation = core::currentOperation();
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        const core::OperationScope scope(operation);
        try {
            work();
        } catch (...) {
            // An exception escaping the thread's function would terminate the program.
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued to this thread, so a worker that ends before exec() still ends it.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    thread->start();
    loop.exec();
    // `finished` is emitted before the thread has fully ended, and destroying a running QThread is
    // fatal.
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}
