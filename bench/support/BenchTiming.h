// Wall-clock timing shared by the benchmarks.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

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

// Median of all runs; an even count takes the mean of the middle two.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A side's first call (the first after a change: caches and indexes it
// builds are counted) and the median of the calls after it (warm).
struct FirstAndWarm
{
    double first = 0, warm = 0;
};

inline FirstAndWarm firstAndWarm(int laterRounds, const std::function<void()> &work)
{
    FirstAndWarm r;
    r.first = timed(work);
    std::vector<double> later;
    for (int i = 0; i < laterRounds; ++i)
        later.push_back(timed(work));
    r.warm = median(later);
    return r;
}

// What a benchmark prints beside a figure and its goal.
inline const char *verdict(bool met)
{
    return met ? "met" : "not met";
}

} // namespace benchtiming
