#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>

// One piece of work the user started (a recognition, a translation): a cancel
// flag any thread may set, and one deadline for all of its steps together.
// Steps that run on a thread bound to it (OperationScope) obey both: the HTTP
// layer, the offline readers, the translation chain.
namespace core {

// Thrown by Operation::check() once the operation is over; the HTTP layer
// turns it into its own failure, the readers let it through.
class Stopped : public std::runtime_error {
public:
    enum class Why {
        cancelled, // the user cancelled
        timedOut,  // the operation's deadline has passed
    };
    Stopped(Why why, const QString& reason)
        : std::runtime_error(reason.toStdString())
        , m_why(why) {}
    Why why() const { return m_why; }
    bool cancelled() const { return m_why == Why::cancelled; }

private:
    Why m_why;
};

class Operation {
public:
    Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    void cancel() noexcept { m_cancelled = true; }
    bool isCancelled() const noexcept { return m_cancelled; }
    // The deadline becomes `limit` from now, unless an earlier one is set;
    // `what` names the limit in the time-out message ("识别的 30 秒").
    void limitTo(std::chrono::milliseconds limit, const QString& what);
    // Milliseconds left; -1 without a deadline.
    long long remainingMs() const;
    // Cancelled or out of time.
    bool isOver() const noexcept;
    // Throws Stopped when the operation is over.
    void check() const;
    // The time-out reason for this operation's deadline.
    QString timeoutReason() const;

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<long long> m_deadlineNs{0}; // steady clock; 0: none
    mutable std::mutex m_lock;
    QString m_what;
};

// Binds an operation to the calling thread while the scope lives.
class OperationScope {
public:
    explicit OperationScope(Operation* operation);
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    Operation* m_previous;
};

// The operation bound to the calling thread, or nullptr.
Operation* currentOperation();

} // namespace core
