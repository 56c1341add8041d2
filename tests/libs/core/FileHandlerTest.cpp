/*
 * Checks listing, lookup, clearing and creation of folders through FileHandler's static functions.
 * Each test builds a small tree in its own temporary folder, calls the functions and then looks at
 * the disk, since a return value alone does not tell what was left behind.
 */
#include "FileHandler.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts a listing in a fixed order, so that comparisons do not depend on the order in which entries
// are returned.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

TEST(FileHandler, ListsOnlyDirectEntries)
{
    testsupport::TempDir dir;
    dir.write("f1.txt", "1");
    dir.write(".hidden", "h");
    dir.write("a/inner.txt", "2");
    QDir().mkpath(dir.file("b"));
    const QString root = QDir(dir.path()).absolutePath();
    // The hidden file and the file inside "a" are both left out.
    EXPECT_EQ(sorted(FileHandler::getFileList(root)), QStringList({root + "/f1.txt"}));
    EXPECT_EQ(FileHandler::getFilePathList(root), FileHandler::getFileList(root));
    EXPECT_EQ(sorted(FileHandler::getFolderList(root)), QStringList({root + "/a", root + "/b"}));
    EXPECT_TRUE(FileHandler::getFileList(dir.file("missing")).isEmpty());
    QStringList out{"kept"};
    FileHandler::getAllFilePathList(root, out);
    FileHandler::getAllFilePathList(root, "*.txt", out);
    EXPECT_EQ(out, QStringList({"kept"}));
    // The path mixes both separators, and the name is what follows the last one.
    QString path = "C:\\x/y.txt";
    EXPECT_EQ(FileHandler::getFileName(path), QString("y.txt"));
}

TEST(FileHandler, FileExistIsCaseSensitive)
{
    testsupport::TempDir dir;
    dir.write("Model.QVT", "m");
    EXPECT_TRUE(FileHandler::fileExist(dir.path(), "Model.QVT"));
    EXPECT_FALSE(FileHandler::fileExist(dir.path(), "model.qvt"));
    EXPECT_FALSE(FileHandler::fileExist(dir.file("missing"), "Model.QVT"));
}

TEST(FileHandler, ClearingRemovesNestedTreesAndEnds)
{
    testsupport::TempDir dir;
    dir.write("t/a.txt", "a");
    dir.write("t/.h", "h");
    dir.write("t/x/y/z/deep.bin", "d");
    QDir().mkpath(dir.file("t/empty"));
    // clearFiles empties a folder but keeps the folder itself; clearDir removes it too. For both,
    // a missing folder counts as done.
    EXPECT_TRUE(FileHandler::clearFiles(dir.file("t")));
    EXPECT_TRUE(QDir(dir.file("t")).exists());
    // QDir leaves hidden entries out unless asked, so without the Hidden flag a leftover ".h"
    // would go unnoticed.
    EXPECT_TRUE(QDir(dir.file("t")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    dir.write("u/x/f.txt", "f");
    EXPECT_TRUE(FileHandler::clearDir(dir.file("u")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("u")));
    EXPECT_TRUE(FileHandler::clearFiles(dir.file("missing")));
    EXPECT_TRUE(FileHandler::clearDir(dir.file("missing")));
}

TEST(FileHandler, EntriesThatCannotBeRemovedStayAndClearingEnds)
{
    testsupport::TempDir dir;
    // A pipe is neither file nor folder: it and its folder stay.
    QDir().mkpath(dir.file("p/q"));
    ASSERT_EQ(mkfifo(dir.file("p/q/pipe").toLocal8Bit().constData(), 0600), 0);
    dir.write("p/other.txt", "o");
    // The result is true although the pipe remains, whereas clearDir below reports false because
    // the folder still stands.
    EXPECT_TRUE(FileHandler::clearFiles(dir.file("p")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("p/other.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("p/q/pipe")));
    EXPECT_FALSE(FileHandler::clearDir(dir.file("p")));
    // The pipe checks have already run at this point; only the read-only part is skipped.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    dir.write("t/keep/ro.txt", "r");
    dir.write("t/gone.txt", "g");
    // On POSIX systems the folder's permissions decide whether a file can be deleted, so it is
    // FileHandler's own handling that keeps this file.
    QFile::setPermissions(dir.file("t/keep/ro.txt"), QFile::ReadOwner);
    EXPECT_TRUE(FileHandler::clearFiles(dir.file("t")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("t/gone.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("t/keep/ro.txt")));
    EXPECT_FALSE(FileHandler::clearDir(dir.file("t")));
    // Makes the file writable again before the temporary folder goes out of scope.
    QFile::setPermissions(dir.file("t/keep/ro.txt"), QFile::ReadOwner | QFile::WriteOwner);
}

TEST(FileHandler, DirCreateMakesParentsAndGivesUpOnImpossiblePaths)
{
    testsupport::TempDir dir;
    FileHandler::dirCreate(dir.file("p/q/r"));
    EXPECT_TRUE(QDir(dir.file("p/q/r")).exists());
    dir.write("file", "x");
    FileHandler::dirCreate(dir.file("file/sub")); // a file is in the way: returns
    EXPECT_FALSE(QDir(dir.file("file/sub")).exists());
}

} // namespace
