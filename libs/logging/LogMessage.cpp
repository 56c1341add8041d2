/*
 * Collects one log line in a string stream and sends it out on destruction, if the level passes
 * the mask, to the console, the log file or both.
 */
#include "LogMessage.h"
#include "LogState.h"

#include <ctime>
#include <iostream>

LogMessage::LogMessage(const char *file, int line, LogLevel level)
    : m_level(level)
    , m_stream(new std::stringstream(std::ios::in | std::ios::out))
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // The full-width colon is written in UTF-8 on Linux.
    *m_stream << "[" << (file ? file : "") << " row:" << line << " "
              << local.tm_hour << ":" << local.tm_min << ":" << local.tm_sec
              << "]\xEF\xBC\x9A ";
}

LogMessage::~LogMessage()
{
    // write() does not empty the stream, so a message already written by hand is put out again
    // here.
    write();
    delete m_stream;
}

std::stringstream &LogMessage::logStream()
{
    return *m_stream;
}

void LogMessage::write()
{
    // Levels are compared as bits: level 4 passes a mask of 6 but not one of 3.
    if ((static_cast<int32_t>(m_level) & fundle::detail::outputMask()) == 0)
        return;
    switch (fundle::detail::outputMode()) {
    case LogConsole:
        writeConsole();
        break;
    case LogFile:
        writeLogFile();
        break;
    case LogConsoleAndFile:
        writeConsole();
        writeLogFile();
        break;
    default:
        break;
    }
}

void LogMessage::writeConsole()
{
    std::cout << m_stream->str() << std::endl;
}

void LogMessage::writeLogFile()
{
    std::ofstream &f = fundle::detail::logFile();
    // Without an open file the line is dropped. std::endl flushes, so finished lines are handed
    // over at once.
    if (f.is_open())
        f << m_stream->str() << std::endl;
}
