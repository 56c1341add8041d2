#pragma once
// ZIP archive writer. Files are gathered first and written in one go to a
// device that is open for writing and can seek (a file or a buffer).
#include <QString>

class QIODevice;

class IKRVZipFile
{
public:
    // Adds the files of a folder, named relative to it and put under
    // prefix inside the archive. filter is a wildcard on file names
    // ("" for all); level 0 takes the default compression.
    virtual void addFolder(const QString &folder, bool recursive, const QString &filter,
                           const QString &prefix, int level) = 0;
    // Adds one file under the given name inside the archive.
    virtual void addFile(const QString &path, const QString &nameInArchive, int level) = 0;
    // Writes the archive; throws std::runtime_error when a file cannot be
    // read or the device refuses the data.
    virtual void writeTo(QIODevice *device) = 0;
    // Deletes the object.
    virtual void release() = 0;

protected:
    virtual ~IKRVZipFile() = default;
};

// A new, empty archive; the name is kept as the archive's comment.
IKRVZipFile *createZipFile(const QString &name);
