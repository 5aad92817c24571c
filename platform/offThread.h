#pragma once

#include <functional>

// Runs `work` on a thread of its own and returns when it is done, running a
// local event loop meanwhile so the window keeps painting and taking input
// (a cancel button, a close request). The worker is bound to the calling
// thread's core::Operation. An exception `work` throws is thrown again here.
// Without an application object the work runs on the calling thread.
void runOffThread(const std::function<void()>& work);
