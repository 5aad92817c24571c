#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace core {
class Operation;
}

// Work off the GUI thread that reports back instead of being waited for: the
// window keeps painting and taking input, and nothing runs a nested event
// loop. One piece of work at a time.
//
// The work never waits for the GUI thread (what it has to tell goes into a
// HeldFailures and is told when it is done), so destroying an OffThread while
// work runs, which cancels the work's operation and waits for its end, cannot
// deadlock, and a quit at any moment ends the program.
class OffThread : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(OffThread)

public:
    explicit OffThread(QObject* parent = nullptr);
    ~OffThread() override;

    // Runs `work` on a thread of its own, bound to `operation` (kept alive
    // until the work has ended; may be null), and returns at once. `done` then
    // runs on this object's thread from its event loop, with what `work`
    // threw (null when nothing). It never runs once this object is gone.
    // False, and nothing starts, while earlier work runs. Without an
    // application object both run on the calling thread before returning.
    bool start(std::shared_ptr<core::Operation> operation, std::function<void()> work,
               std::function<void(std::exception_ptr)> done);
    bool running() const { return m_run != nullptr; }

private:
    struct Run;
    void ended();

    std::unique_ptr<Run> m_run;
};

// What work threw, as a reason to show.
QString failureText(const std::exception_ptr& failure);
