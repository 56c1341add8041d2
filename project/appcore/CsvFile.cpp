/*
 * Writes text as UTF-8, or bytes as given, through an owned QFile and flushes after each write.
 */
#include "CsvFile.h"

#include <QFile>

// Both are defined here because unique_ptr needs the complete QFile type to delete it, and the
// header only declares that class.
CsvFile::CsvFile() = default;
CsvFile::~CsvFile() = default;

bool CsvFile::open(const QString &fileName)
{
    m_file = std::make_unique<QFile>(fileName);
    return m_file->open(QIODevice::ReadWrite);
}

bool CsvFile::writeText(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QByteArray utf8 = text.toUtf8();
    return writeBytes(utf8.constData(), utf8.size());
}

bool CsvFile::writeBytes(const char *data, qint64 size)
{
    if (!m_file || !m_file->isOpen())
        return false;
    const bool written = m_file->write(data, size) == size;
    return m_file->flush() && written;
}

void CsvFile::close()
{
    if (m_file)
        m_file->close();
}

void CsvFile::release()
{
    m_file.reset();
}
