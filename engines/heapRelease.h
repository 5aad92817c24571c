#pragma once

#include <functional>

// How the readers' working memory goes back to the system. A recognition
// allocates and frees a hundred megabytes or more in pieces of a few
// megabytes; the C library's default thresholds map and unmap most of them
// again and again, and each new page costs a fault. Measured on 20 screen-text
// pictures of about 500 x 250, nothing else running: 8.1 million page faults
// and 7.0 processor seconds a picture with the defaults, 0.07-0.10 million and
// 0.9-1.0 s with the thresholds below and the memory kept between pictures.
namespace heapRelease {

// Keeps freed blocks of up to 64 MB in the heap for reuse (once per process).
void keepWorkingMemory();

// From here on every thread takes its memory from the heaps that exist,
// rather than one more heap a thread. Each heap keeps what its threads freed
// for them alone: two full-HD screens read side by side peaked at 800 MB with
// a heap per worker, at 540 MB with one shared, in the same time (60 screens;
// page faults 2.1 million against 0.13). For batches, before their workers
// start; the window itself starts faster with a heap per thread.
void shareHeaps();

constexpr int idleMs = 3000;

// Gives the freed memory back to the system once no recognition has ended
// for `idleMs`: a burst of recognitions reuses it, an idle window holds only
// what it uses. `first` (may be empty) runs before, on the releasing thread:
// it hands back what a reader's own pool keeps.
void releaseAfterIdle(std::function<void()> first = {});

} // namespace heapRelease
