#pragma once
// Folder, file, version, document and waiting helpers on QString paths.
#include <QString>
#include <QtGlobal>

namespace GlobalUtils {

// Copies the folder's entries (hidden ones excluded) into target, which is
// created one level deep when missing. Overwrite replaces existing files;
// without it an existing file ends the copy with false. Nothing is rolled
// back.
bool copyDirectory(const QString &source, const QString &target, bool overwrite);
// Bytes of the files in the folder and its sub-folders, hidden ones excluded.
qint64 folderSize(const QString &folder);
// True when the file cannot be opened for reading or another open file
// holds an exclusive lock on it. A missing file is not locked. Files that
// another program keeps open without a lock are not detected.
bool isFileLocked(const QString &path);
// The file version of the running program; other files have none ("").
QString getFileVersion(const QString &path);
// Opens the document with the desktop's handler for its type.
void openWithDefaultApplication(const QString &path);
// Waits the given time while the event loop keeps running.
void waitWithEvents(int milliseconds);
// Converts the whole text (with its terminating zero) into the buffer in
// the code page: 936 is GBK, every other page is the local 8-bit encoding
// (UTF-8). Returns the buffer, or null when it does not fit or an argument
// is null.
char *wideToNarrow(char *buffer, const wchar_t *text, int bufferSize, unsigned int codePage);

} // namespace GlobalUtils
