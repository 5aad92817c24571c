/*
 * Times each call on its own and takes the middle result, so a single slow call hardly moves the
 * figure.
 */
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

// Median milliseconds of `runs` calls of `step`.
inline double medianMs(int runs, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        step();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // runs must be at least 1. An even count gives the upper middle value: 4 runs pick index 2.
    return times[times.size() / 2];
}

} // namespace bench
