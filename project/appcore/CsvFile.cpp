#include "CsvFile.h"

#include <QFile>

CsvFile::CsvFile() = default;
CsvFile::~CsvFile() = default;

bool CsvFile::open(const QString &fileName)
{
    m_file = std::make_unique<QFile>(fileName);
    return m_file->open(QIODevice::ReadWrite);
}

bool CsvFile::writeText(const QString &text)
{
    if (text.isEmpty() || !m_file || !m_file->isOpen())
        return false;
    m_file->write(text.toUtf8());
    m_file->flush();
    return true;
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
