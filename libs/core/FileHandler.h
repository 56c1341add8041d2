#pragma once
// Static helpers that list, test, create and clear folders. Listings look
// only at the folder's own entries, in the order the file system gives,
// without hidden or system entries.
#include "KernovaExport.h"

#include <QString>
#include <QStringList>

class KERNOVA_EXPORT FileHandler
{
public:
    FileHandler();
    ~FileHandler();
    FileHandler(const FileHandler &);
    FileHandler &operator=(const FileHandler &);

    static QStringList getFileList(const QString &folder);
    static QStringList getFilePathList(const QString &folder);
    static QStringList getFolderList(const QString &folder);
    // Kept for callers of the interface: the list is left as it is.
    static void getAllFilePathList(const QString &folder, QStringList &files);
    static void getAllFilePathList(const QString &folder, const QString &filter, QStringList &files);
    static QString getFileName(const QString &path);
    // A file of exactly that name (case-sensitive) lies directly in the folder.
    static bool fileExist(const QString &folder, const QString &name);
    // Creates the folder with its missing parents; gives up after a few tries.
    static void dirCreate(const QString &path);
    // Deletes everything inside the folder that can be deleted and keeps
    // the folder; read-only entries and the folders holding them stay.
    static bool clearFiles(const QString &folder);
    // True when the folder does not exist; otherwise clears it and tells
    // whether the folder itself could be removed.
    static bool clearDir(const QString &folder);
};
