#pragma once
// Process-wide logging settings: the daily log file, level mask and mode.
#include "FundleExport.h"
#include "LogTypes.h"

#include <string>

class FUNDLE_EXPORT Loger
{
public:
    // Opens "<prefix><YYYY-MM-DD>.log" for appending; the date is taken once.
    static void initLog(const std::string &prefix);
    static void setOutLevel(int mask);
    static void setOutMode(LogMode mode);
    static void clearLog();
};
