#pragma once

// How the readers' working memory goes back to the system. A recognition
// allocates and frees a hundred megabytes or more in pieces of a few
// megabytes; the C library's default thresholds map and unmap most of them
// again and again, and each new page costs a fault. Measured on 8 screen-text
// pictures of about 500 x 250: 3.0 million page faults and 6.0 processor
// seconds a picture with the defaults, 0.06 million and 1.1 s with the
// thresholds below and the memory kept between pictures.
namespace heapRelease {

// Keeps freed blocks of up to 64 MB in the heap for reuse (once per process).
void keepWorkingMemory();

constexpr int idleMs = 3000;

// Gives the freed memory back to the system once no recognition has ended
// for `idleMs`: a burst of recognitions reuses it, an idle window holds only
// what it uses.
void releaseAfterIdle();

} // namespace heapRelease
