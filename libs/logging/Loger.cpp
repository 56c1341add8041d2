/*
 * Keeps the process-wide log mask, mode and file stream in file-local state. Loger's setters and
 * initLog change it, and the accessors in fundle::detail expose it to the rest of the library.
 */
#include "Loger.h"
#include "LogState.h"

#include <ctime>
#include <iostream>

namespace {

// 14 is 2 + 4 + 8, so information, warnings and errors pass and LogDebug (1) stays out.
int32_t g_mask = 14;
LogMode g_mode = LogConsoleAndFile;

// Constructed empty at load, closed at unload.
std::ofstream &fileStream()
{
    static std::ofstream stream;
    return stream;
}

} // namespace

namespace fundle::detail {

int32_t outputMask() { return g_mask; }
LogMode outputMode() { return g_mode; }
std::ofstream &logFile() { return fileStream(); }

} // namespace fundle::detail

void Loger::initLog(const std::string &prefix)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // The date takes ten characters and a terminator.
    char date[18] = {0};
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);

    // Text mode on Linux writes plain LF line ends.
    std::ofstream &f = fileStream();
    f.open(prefix + date + ".log", std::ios::out | std::ios::app);
    if (f.is_open() && !f.fail())
        f.clear();
    if (!f.is_open())
        std::cout << "open log file failed!" << std::endl;
}

void Loger::setOutLevel(int mask)
{
    g_mask = mask;
}

void Loger::setOutMode(LogMode mode)
{
    g_mode = mode;
}

void Loger::clearLog()
{
}
