// Wall-clock timing shared by the benchmarks.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

namespace benchtiming {

// Milliseconds one run of work takes.
inline double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// The fastest of rounds runs, in milliseconds.
inline double best(int rounds, const std::function<void()> &work)
{
    double b = 1e300;
    for (int i = 0; i < rounds; ++i)
        b = std::min(b, timed(work));
    return b;
}

} // namespace benchtiming
