/*
 * Admits reads by estimated bytes: take() blocks and books a need, give() must hand back the same
 * amount, and wake() lets waiting reads look at their stop flag again.
 */
#include "batch/memoryBudget.h"

MemoryBudget::MemoryBudget(qint64 bytes)
    : m_bytes(bytes) {}

qint64 MemoryBudget::needOf(qint64 pixels) {
    constexpr qint64 megabyte = 1 << 20;
    constexpr double tileFilled = 1.2e6;
    const qint64 p = qMax<qint64>(pixels, 0);
    // Full HD, 2,073,600 pixels, comes to 40 + 200 + 23.7 MB, about 264, so two of them exceed the
    // default 330 and take turns.
    return 40 * megabyte + qint64(200 * megabyte * qMin(1.0, double(p) / tileFilled)) + 12 * p;
}

bool MemoryBudget::take(qint64 need, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [&] { return stop || m_reads == 0 || m_used + need <= m_bytes; });
    if (stop)
        return false;
    m_used += need;
    ++m_reads;
    return true;
}

void MemoryBudget::give(qint64 need) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_used -= need;
        --m_reads;
    }
    m_changed.notify_all();
}

void MemoryBudget::wake() {
    // Under the lock, so that a read about to wait sees `stop` or the call.
    { const std::lock_guard<std::mutex> guard(m_lock); }
    m_changed.notify_all();
}
