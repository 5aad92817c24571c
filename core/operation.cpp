/*
 * Holds the cancel flag and deadline of an operation, and a pointer per thread to the operation it
 * works for. OperationScope swaps that pointer and restores the previous one, so scopes nest and
 * must end in reverse order.
 */
#include "core/operation.h"

namespace core {

namespace {

thread_local Operation* boundOperation = nullptr;

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// With 30 s already set, a limit of 10 s replaces it and one of 60 s changes nothing. The lock
// keeps the deadline and its name in step between callers.
void Operation::limitTo(std::chrono::milliseconds limit, const QString& what) {
    const long long deadline =
        nowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
    std::lock_guard<std::mutex> guard(m_lock);
    const long long current = m_deadlineNs;
    if (current != 0 && current <= deadline)
        return; // an earlier deadline holds
    m_what = what;
    m_deadlineNs = deadline;
}

long long Operation::remainingMs() const {
    const long long deadline = m_deadlineNs;
    if (deadline == 0)
        return -1;
    // Rounded down, so an operation with less than a millisecond left already counts as over.
    const long long left = (deadline - nowNs()) / 1000000;
    return left > 0 ? left : 0;
}

bool Operation::isOver() const noexcept {
    return isCancelled() || remainingMs() == 0;
}

QString Operation::timeoutReason() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return QStringLiteral("超时：超过了%1的时间限制").arg(m_what);
}

// Cancelling is tested first: an operation both cancelled and late reports the cancel.
void Operation::check() const {
    if (isCancelled())
        throw Stopped(Stopped::Why::cancelled, QStringLiteral("已取消"));
    if (remainingMs() == 0)
        throw Stopped(Stopped::Why::timedOut, timeoutReason());
}

OperationScope::OperationScope(Operation* operation)
    : m_previous(boundOperation) {
    boundOperation = operation;
}

OperationScope::~OperationScope() {
    boundOperation = m_previous;
}

Operation* currentOperation() {
    return boundOperation;
}

} // namespace core
