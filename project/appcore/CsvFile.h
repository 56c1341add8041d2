#pragma once
// A small text-file writer: UTF-8 text appended to a file opened for
// reading and writing (an existing file is not truncated).
#include <QString>

#include <memory>

class QFile;

class CsvFile
{
public:
    CsvFile();
    ~CsvFile();

    bool open(const QString &fileName);
    // Writes a non-empty text to the open file and flushes; false otherwise,
    // or when not all of it was written.
    bool writeText(const QString &text);
    // Bytes written as they are, then flushed; false when the file is not
    // open or not all of them were written. Writers that encode a file
    // themselves hand their pieces here.
    bool writeBytes(const char *data, qint64 size);
    bool writeLine(const QString &text) { return writeText(text); }
    void close();
    void release();

private:
    std::unique_ptr<QFile> m_file;
};

using TextFile = CsvFile;
