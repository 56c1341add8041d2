#pragma once
// Log levels are single bits tested against the output mask; the mode says
// where an admitted line goes.
#include <cstdint>

enum LogLevel : int32_t {
    LogDebug   = 1,
    LogInfo    = 2,
    LogWarning = 4,
    LogError   = 8,   // caught errors: the level the system passes
};

enum LogMode : int32_t {
    LogConsole        = 1,
    LogFile           = 2,
    LogConsoleAndFile = 3,
};
