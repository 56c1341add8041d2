// Wall-clock timing shared by the benchmarks.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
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

// The times of one side over its rounds: the first call (the first after a
// change, with whatever caches and indexes it builds) and the calls after
// it, whose median is the warm figure.
struct Rounds
{
    double first = 0;
    bool started = false;
    std::vector<double> later;
    void add(double t)
    {
        if (started)
            later.push_back(t);
        else
            first = t;
        started = true;
    }
    double warm() const { return later.empty() ? first : median(later); }
};

// Rounds from the times of each round in order.
inline Rounds roundsOf(const std::vector<double> &times)
{
    Rounds r;
    for (double t : times)
        r.add(t);
    return r;
}

// One side against its floor, on the first call and warm, each ratio beside
// its goal (at most maxRatio) with met / not met. Times in milliseconds.
inline void printRatio(const char *what, const char *side, const Rounds &ours, const char *floor,
                       const Rounds &theirs, double maxRatio)
{
    auto one = [&](const char *when, double o, double t) {
        std::printf("%s, %s: %s %.1f ms, %s %.1f ms, ratio %.2f (goal <= %.2f: %s)\n", what, when, side, o, floor, t,
                    t > 0 ? o / t : 0.0, maxRatio, verdict(t > 0 && o / t <= maxRatio));
    };
    one("first call", ours.first, theirs.first);
    one("warm (median of the later rounds)", ours.warm(), theirs.warm());
}

// A time against its upper goal, with met / not met.
inline void printGoal(const char *what, double ms, double maxMs)
{
    std::printf("%s: %.1f ms (goal <= %.0f ms: %s)\n", what, ms, maxMs, verdict(ms <= maxMs));
}

} // namespace benchtiming
