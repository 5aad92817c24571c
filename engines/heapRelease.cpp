/*
 * Tunes the C library's allocator and trims its heap from one detached thread. Each
 * releaseAfterIdle() call moves the deadline under the lock and wakes that thread, which waits
 * until the deadline has passed, runs the callback and trims.
 */
#include "engines/heapRelease.h"

#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace heapRelease {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int mmapThreshold = 64 << 20;
constexpr int trimThreshold = 128 << 20;

// Never destroyed: its thread waits on it until the process ends.
struct Releaser {
    std::mutex lock;
    std::condition_variable wake;
    Clock::time_point due;
    bool pending = false;
    bool started = false;
    std::function<void()> first;

    void run() {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            wake.wait(guard, [this] { return pending; });
            // A call during the wait moves due, so it is read again: calls at 0 s and 2 s release
            // at 5 s.
            while (Clock::now() < due)
                wake.wait_until(guard, due);
            // Cleared before unlocking, so a call made while the callback or the trim runs starts
            // another round.
            pending = false;
            // Copied under the lock, since a new call may replace it meanwhile.
            const std::function<void()> before = first;
            guard.unlock();
            if (before)
                before();
            malloc_trim(0);
            guard.lock();
        }
    }
};

Releaser& releaser() {
    static Releaser* instance = new Releaser;
    return *instance;
}

} // namespace

void keepWorkingMemory() {
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, mmapThreshold);
        mallopt(M_TRIM_THRESHOLD, trimThreshold);
        return true;
    }();
    (void)once;
}

void shareHeaps() {
    mallopt(M_ARENA_MAX, 1);
}

void releaseAfterIdle(std::function<void()> first) {
    Releaser& r = releaser();
    std::lock_guard<std::mutex> guard(r.lock);
    r.first = std::move(first);
    r.due = Clock::now() + std::chrono::milliseconds(idleMs);
    r.pending = true;
    if (!r.started) {
        r.started = true;
        std::thread([&r] { r.run(); }).detach();
    }
    r.wake.notify_all();
}

} // namespace heapRelease
