/*
 * Holds what failed, where and when, with the parts of the log line that all kinds share. The
 * shorter constructors hand on to the full one, which takes the time from now(), so a line shows
 * when the error was created, not when it was written. A kind's writeTo puts its own text between
 * writePrefix and writeSuffix.
 */
#include "SyncError.h"

#include <QIODevice>
#include <QTextStream>

namespace {
QDateTime (*g_clock)() = nullptr;
}

SyncError::SyncError(const QString &typeName, const QString &message, const QString &sourceFile, int sourceLine)
    : SyncError(typeName, message, QByteArray(), sourceFile, sourceLine)
{
}

SyncError::SyncError(const QString &typeName, const QString &message, const QByteArray &body,
                     const QString &sourceFile, int sourceLine)
    : m_typeName(typeName), m_message(message), m_body(body), m_sourceFile(sourceFile), m_sourceLine(sourceLine),
      m_time(now())
{
}

SyncError::SyncError(const QString &typeName, const QString &sourceFile, int sourceLine)
    : SyncError(typeName, QString(), QByteArray(), sourceFile, sourceLine)
{
}

SyncError::~SyncError() = default;

void SyncError::writeTo(QIODevice *) const {}

QDateTime SyncError::now()
{
    // Without a clock set, the system's local time is used.
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void SyncError::setClock(QDateTime (*clock)())
{
    g_clock = clock;
}

void SyncError::writePrefix(QTextStream &out) const
{
    out << '[' << m_time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) << "] [" << m_typeName << "] ";
}

void SyncError::writeSuffix(QTextStream &out) const
{
    out << '[' << m_sourceFile << '(' << m_sourceLine << ")]\r\n";
}
