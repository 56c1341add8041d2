#pragma once
#include <chrono>

namespace vgx {

// Wall-clock stopwatch, started on construction.
class CStopwatch {
public:
    CStopwatch() { Start(); }
    void Start() { m_start = std::chrono::steady_clock::now(); }
    // Seconds since Start.
    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    double ElapsedMs() const { return Elapsed() * 1000.0; }

private:
    std::chrono::steady_clock::time_point m_start;
};

} // namespace vgx
