#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The memory a batch's reads may take together. Reads side by side are
// admitted while their estimated needs fit; a read that alone needs more
// than the whole budget waits until it has it all, then runs by itself. So
// memory stays bounded whatever the pictures' sizes and the number of jobs.
class MemoryBudget {
public:
    // What the reads of a batch may take beside the process's own (models,
    // runtime, Qt: some 130 MB with PP-OCR loaded), so that the whole stays
    // under 500 MB.
    static constexpr qint64 defaultBytes = qint64(330) << 20;

    // What reading a picture of `pixels` takes beside the process's own, at
    // most: PP-OCR measured one picture alone (peak less 130 MB): 0.4
    // million pixels 38 MB, 0.9 million 188, full HD 251, 4.5 million 285,
    // 8.3 million 326, 14 million 389, 35 million 561. Its detector reads
    // tiles of at most 1280 × 1280, whose arena fills with the first 1.2
    // million pixels; beyond that the picture's own copies grow.
    static qint64 needOf(qint64 pixels);

    explicit MemoryBudget(qint64 bytes = defaultBytes);

    // Blocks until `need` fits beside the reads at work (or none is at work)
    // and takes it; returns false without taking it once `stop` is set
    // (then wake() must be called).
    bool take(qint64 need, const std::atomic<bool>& stop);
    void give(qint64 need);
    // Lets waiting reads see `stop`.
    void wake();

private:
    const qint64 m_bytes;
    std::mutex m_lock;
    std::condition_variable m_changed;
    qint64 m_used = 0;
    int m_reads = 0;
};
