#pragma once
// One log line: a prefix of source file, line and time, then the caller's
// text; written out when the message is destroyed.
#include "FundleExport.h"
#include "LogTypes.h"

#include <sstream>

class FUNDLE_EXPORT LogMessage
{
public:
    LogMessage(const char *file, int line, LogLevel level);
    ~LogMessage();

    LogMessage(const LogMessage &) = delete;
    LogMessage &operator=(const LogMessage &) = delete;

    std::stringstream &logStream();
    void write();

private:
    void writeConsole();
    void writeLogFile();

    LogLevel m_level;
    std::stringstream *m_stream;
};
