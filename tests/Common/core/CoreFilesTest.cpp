/*
 * Checks file, folder and wide-text helpers against the real file system. Disk tests build their
 * input in a testsupport::TempDir, call a helper, and then look at the disk again or at the
 * returned value. The text tests pass fixed strings and small buffers, with sizes picked so that
 * one more character no longer fits. No state is shared between the tests, but within a test the
 * steps build on each other: a folder copied or created early is the input of later checks.
 */
#include "FileHelpers.h"
#include "TempDir.h"
#include "WideTextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace GlobalUtils;

namespace {

// A file that cannot be opened yields a marker text, so a comparison tells it apart from a file
// that exists but is empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(CopyDirectory, CopiesTreesAndHonoursOverwrite)
{
    testsupport::TempDir dir;
    dir.write("src/a.txt", "new a");
    dir.write("src/sub/b.txt", "b");
    dir.write("src/.hidden", "h");
    EXPECT_TRUE(copyDirectory(dir.file("src"), dir.file("dst"), false));
    EXPECT_EQ(readAll(dir.file("dst/sub/b.txt")), QByteArray("b"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("dst/.hidden")));

    // The first copy left dst in place. Giving a.txt different content there shows which side
    // survives each of the next two calls.
    dir.write("dst/a.txt", "old a");
    EXPECT_FALSE(copyDirectory(dir.file("src"), dir.file("dst"), false));
    EXPECT_EQ(readAll(dir.file("dst/a.txt")), QByteArray("old a"));
    EXPECT_TRUE(copyDirectory(dir.file("src"), dir.file("dst"), true));
    EXPECT_EQ(readAll(dir.file("dst/a.txt")), QByteArray("new a"));

    // The parent of the target does not exist: the copy must fail and must not leave a partly made
    // "no" folder behind.
    EXPECT_FALSE(copyDirectory(dir.file("src"), dir.file("no/parent/dst"), false));
    EXPECT_FALSE(QFileInfo::exists(dir.file("no")));
}

TEST(FolderSize, CountsVisibleFilesRecursively)
{
    testsupport::TempDir dir;
    QDir().mkpath(dir.file("empty"));
    EXPECT_EQ(folderSize(dir.file("empty")), 0);
    // Visible files give 10 + 5 = 15 bytes; the hidden file's 100 bytes would show at once if they
    // were counted.
    dir.write("t/a", QByteArray(10, 'a'));
    dir.write("t/.h", QByteArray(100, 'h'));
    dir.write("t/x/y/b", QByteArray(5, 'b'));
    EXPECT_EQ(folderSize(dir.file("t")), 15);
}

TEST(IsFileLocked, SeesExclusiveLocks)
{
    testsupport::TempDir dir;
    EXPECT_FALSE(isFileLocked(dir.file("missing")));
    const QString path = dir.write("film.mp4", "x");
    EXPECT_FALSE(isFileLocked(path));
    // An flock lock belongs to this open file description, so it lasts until the descriptor is
    // closed and also conflicts with a separate open in the same process.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(isFileLocked(path));
    ::close(fd);
    EXPECT_FALSE(isFileLocked(path));
}

TEST(FileVersion, OnlyTheRunningProgramHasOne)
{
    // Three dots mean a version of four parts. The files below, one without a version and one that
    // does not exist, must both give an empty text.
    const QString version = getFileVersion(QCoreApplication::applicationFilePath());
    EXPECT_EQ(version.count('.'), 3) << version.toStdString();
    testsupport::TempDir dir;
    EXPECT_TRUE(getFileVersion(dir.write("x.bin", "x")).isEmpty());
    EXPECT_TRUE(getFileVersion(dir.file("missing")).isEmpty());
}

TEST(WaitWithEvents, WaitsWhileEventsRun)
{
    bool fired = false;
    // The timer can fire only if this thread's event loop runs during the wait, so a plain sleep
    // would leave fired false.
    QTimer::singleShot(50, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    waitWithEvents(300);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(fired);
}

TEST(WideToNarrow, CodePagesAndLimits)
{
    char buffer[16];
    ASSERT_EQ(wideToNarrow(buffer, L"中a", sizeof buffer, 936), buffer);
    // The literal is split because "\xD0a" would be read as one longer hexadecimal escape.
    EXPECT_EQ(QByteArray(buffer), QByteArray("\xD6\xD0" "a"));
    ASSERT_EQ(wideToNarrow(buffer, L"中", sizeof buffer, 0), buffer);
    EXPECT_EQ(QByteArray(buffer), QByteArray("中"));
    // The character takes three bytes in UTF-8 and the terminator a fourth, so three bytes are one
    // too few and the result is null instead of a cut text.
    char small[3];
    EXPECT_EQ(wideToNarrow(small, L"中", sizeof small, 0), nullptr);
    EXPECT_EQ(wideToNarrow(nullptr, L"a", 4, 0), nullptr);
    EXPECT_EQ(wideToNarrow(buffer, nullptr, 4, 0), nullptr);
}

TEST(WideText, PathHelpersTable)
{
    // Separators at the joint collapse into one, and a backslash already there is kept. A result
    // may have 259 characters: 257 + 1 + 1 fits, while 258 + 1 + 1 and 257 + 1 + 2 make 260 and
    // give an empty text.
    struct Case
    {
        std::wstring a, b, joined;
    } cases[] = {
        {L"C:\\a\\", L"\\b", L"C:\\a\\b"},
        {L"/tmp/a", L"b", L"/tmp/a/b"},
        {L"/tmp/a/", L"/b", L"/tmp/a/b"},
        {std::wstring(258, L'x'), L"b", L""},
        {std::wstring(257, L'x'), L"b", std::wstring(257, L'x') + L"/b"}, // 259 and the NUL fit
        {std::wstring(257, L'x'), L"bc", L""},
        {std::wstring(200, L'x'), L"b", std::wstring(200, L'x') + L"/b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(joinPath(c.a, c.b), c.joined);
    EXPECT_EQ(fileNamePart(L"C:/x/y.txt"), std::wstring(L"y.txt"));
    EXPECT_EQ(fileNamePart(L"C:\\x\\y.txt"), std::wstring(L"y.txt"));
    EXPECT_EQ(fileNamePart(L"plain"), std::wstring(L"plain"));
    EXPECT_TRUE(endsWith(L"abc.mp4", L".mp4"));
    // The text is shorter than the suffix, which must give false without reading before its start.
    EXPECT_FALSE(endsWith(L"mp4", L".mp4"));
    EXPECT_TRUE(startsWith(L"abc", L"ab"));
    EXPECT_FALSE(startsWith(L"abc", L"Ab"));
    EXPECT_TRUE(endsWith(programFolder(), L"/"));
    EXPECT_TRUE(endsWith(tempFolder(), L"/"));
}

TEST(WideText, FormattingReportsOverflow)
{
    char narrow[kNarrowTextBuffer];
    EXPECT_EQ(formatNarrowText(narrow, "%s-%d", "a", 5), 3);
    EXPECT_STREQ(narrow, "a-5");
    EXPECT_EQ(formatNarrowText(narrow, "%s", std::string(64, 'x').c_str()), -1);
    wchar_t wide[8];
    EXPECT_EQ(formatWideText(wide, 8, L"%d", 1234), 4);
    EXPECT_EQ(formatWideText(wide, 8, L"%ls", L"123456789"), -1);
    // The limit of 3 counts, not the buffer of 8: "12" fits, but "12345" is reported as overflow
    // although the buffer could hold it.
    EXPECT_EQ(formatWideTextN(wide, 8, 3, L"%d", 12), 2);
    EXPECT_EQ(formatWideTextN(wide, 8, 3, L"%d", 12345), -1);
}

TEST(WideText, TemporaryFilesAndFolders)
{
    std::wstring path;
    // The file comes back already open, with its name in path; closing and removing it is left to
    // the caller.
    const int fd = createTempFile(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "ok", 2), 2);
    ::close(fd);
    EXPECT_TRUE(pathExists(path));
    QFile::remove(QString::fromStdWString(path));

    const std::wstring folder = createUniqueTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(isListableFolder(folder));
    // The first folder still exists here, so the second call has to find another name.
    const std::wstring second = createUniqueTempFolder();
    EXPECT_NE(second, folder);
    EXPECT_TRUE(removeFolderTree(second));
    const std::wstring other = uniqueTempPath();
    EXPECT_FALSE(pathExists(other));
    EXPECT_TRUE(startsWith(other, tempFolder()));

    // Removing a tree removes links, never what they point to.
    testsupport::TempDir keep;
    keep.write("precious.txt", "p");
    const QString root = QString::fromStdWString(folder);
    QDir().mkpath(root + "/a/b");
    QFile(root + "/a/b/f").open(QIODevice::WriteOnly);
    // The link lies one level below the root, so it is met while descending, not as the argument
    // itself. Following it would delete precious.txt in the other folder.
    QFile::link(keep.path(), root + "/a/link");
    EXPECT_TRUE(removeFolderTree(folder));
    EXPECT_FALSE(pathExists(folder));
    EXPECT_TRUE(QFileInfo::exists(keep.file("precious.txt")));
    // The tree is already gone, so removing it again reports failure.
    EXPECT_FALSE(removeFolderTree(folder));
    EXPECT_FALSE(isListableFolder(L"/no/such/folder"));
}

} // namespace
