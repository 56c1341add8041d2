/*
 * Checks the path, file, date and conversion helpers on real temporary files and on tables of
 * inputs with their expected results. The date part also runs the table engine's day-number
 * functions on the same inputs, so the two implementations can't drift apart. The tests share no
 * state: those that touch the disk create their own temporary folder.
 */
#include "KRVCommon.h"
#include "TempDir.h"

#include <QVTDates.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A file that can't be opened reads as a marker text, which keeps it apart from an empty file when
// contents are compared.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(KRVCommon, PathPartsTable)
{
    // Folder and name together give back the path, with backslashes turned into slashes. The
    // extension starts at the last dot, so "y.tar.gz" splits into "y.tar" and ".gz", while a dot
    // that opens the name starts no extension. A path ending in a slash has a folder and no name.
    struct Case
    {
        const char *path, *folder, *name, *nameOnly, *ext;
    } cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt", "c", ".txt"},
        {"C:\\x\\y.tar.gz", "C:/x/", "y.tar.gz", "y.tar", ".gz"},
        {"name", "", "name", "name", ""},
        {"/a/b/", "/a/b/", "", "", ""},
        {"/a/.hidden", "/a/", ".hidden", ".hidden", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(extractFilePath(c.path), QString(c.folder));
        EXPECT_EQ(extractFileName(c.path), QString(c.name));
        EXPECT_EQ(extractFileNameOnly(c.path), QString(c.nameOnly));
        EXPECT_EQ(extractFileExt(c.path), QString(c.ext));
    }
}

TEST(KRVCommon, CopyFileReplacesUnlessAskedNotTo)
{
    testsupport::TempDir dir;
    const QString a = dir.write("a.txt", "new");
    const QString b = dir.write("b.txt", "old");
    // With true as third argument an existing target makes the copy fail and keeps its old
    // content; with false it is replaced.
    EXPECT_FALSE(copyFile(a, b, true));
    EXPECT_EQ(readAll(b), QByteArray("old"));
    EXPECT_TRUE(copyFile(a, b, false));
    EXPECT_EQ(readAll(b), QByteArray("new"));
    // Onto itself: nothing is lost.
    EXPECT_TRUE(copyFile(a, a, false));
    EXPECT_EQ(readAll(a), QByteArray("new"));
    EXPECT_FALSE(copyFile(dir.file("missing"), dir.file("c.txt"), false));
}

TEST(KRVCommon, FoldersAreCreatedAndDeleted)
{
    testsupport::TempDir dir;
    const QString deep = dir.file("x/y/z");
    // createDir makes a single level and fails here because "x/y" doesn't exist yet;
    // forceDirectories creates the missing parents too.
    EXPECT_FALSE(createDir(deep));
    EXPECT_TRUE(forceDirectories(deep));
    EXPECT_TRUE(directoryExists(deep));
    EXPECT_FALSE(fileExists(deep));
    dir.write("x/y/f.bin", "1");
    EXPECT_TRUE(fileExists(dir.file("x/y/f.bin")));
    EXPECT_TRUE(deleteTree(dir.file("x")));
    EXPECT_FALSE(directoryExists(dir.file("x")));
    // An empty path is refused and not taken as the current folder.
    EXPECT_FALSE(deleteTree(QString()));
}

TEST(KRVCommon, DateNumbersCountDaysFrom18991230)
{
    EXPECT_DOUBLE_EQ(dateTimeToDouble(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(dateTimeToDouble(QDateTime(QDate(2020, 1, 1), QTime(0, 0))), 43831.0);
    // The fraction is the part of the day gone by: 18 of 24 hours is 0.75.
    EXPECT_DOUBLE_EQ(dateTimeToDouble(QDateTime(QDate(2020, 1, 1), QTime(18, 0))), 43831.75);
    EXPECT_EQ(dateToInt(QDate(2020, 1, 1)), 43831);
    EXPECT_EQ(intToDate(43831), QDate(2020, 1, 1));
    EXPECT_DOUBLE_EQ(timeToDouble(QTime(12, 0)), 0.5);
    const QDateTime t(QDate(2023, 7, 9), QTime(13, 45, 30, 250));
    EXPECT_EQ(doubleToDateTime(dateTimeToDouble(t)), t);
    // Rounding just below midnight moves to the next day, not to 24:00.
    EXPECT_EQ(doubleToDateTime(43831.9999999999), QDateTime(QDate(2020, 1, 2), QTime(0, 0)));
}

// The day numbers of the file helpers and of the table engine are one
// rule: the nearest millisecond, nothing for what no date can hold.
TEST(KRVCommon, DayNumbersReadAsTheTableEngineReadsThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double second = 1.0 / 86400;
    struct Case
    {
        // The fraction always counts forward in time, below zero too: -1.25 lies 1.25 days before
        // 1899-12-30, which is 18:00 on the 28th. OLE dates read the same number as 06:00 on the
        // 29th. Times go to the nearest millisecond, so 86399.9994 seconds stay at 23:59:59.999,
        // while 43831.9999999999 is so close to midnight that it becomes the next day.
        double dayNumber;
        QDateTime expected; // invalid: no date
    } cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {43831.75, QDateTime(QDate(2020, 1, 1), QTime(18, 0))},
        {43831 + 0.25 * second, QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0, 250))},
        {43831 + 0.6 * second, QDateTime(QDate(2020, 1, 1), QTime(0, 0, 0, 600))},
        {43831 + 86399.9994 * second, QDateTime(QDate(2020, 1, 1), QTime(23, 59, 59, 999))},
        {43831.9999999999, QDateTime(QDate(2020, 1, 2), QTime(0, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 28), QTime(18, 0))},
        {2958465.5, QDateTime(QDate(9999, 12, 31), QTime(12, 0))},
        {nan, QDateTime()},
        {inf, QDateTime()},
        {-inf, QDateTime()},
        {1e300, QDateTime()},
        {-1e19, QDateTime()},
        {4.0e6 + 1, QDateTime()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dayNumber);
        EXPECT_EQ(doubleToDateTime(c.dayNumber), c.expected);
        EXPECT_EQ(qvt::dayNumberToDateTime(c.dayNumber), c.expected);
        // The way back is checked only for real dates. One millisecond of tolerance covers what
        // the rounding took away, such as the 0.4 ms of the 86399.9994 case, but both
        // implementations must return exactly the same double.
        if (c.expected.isValid()) {
            EXPECT_NEAR(dateTimeToDouble(c.expected), c.dayNumber, 1e-3 * second);
            EXPECT_EQ(dateTimeToDouble(c.expected), qvt::dateTimeToDayNumber(c.expected));
        }
    }
    // No date becomes 0.0, the number that also stands for 1899-12-30 at midnight, so the number
    // alone can't tell the two apart.
    EXPECT_EQ(dateTimeToDouble(QDateTime()), 0.0);
    // Texts show whole seconds, rounded.
    EXPECT_EQ(qvt::dayNumberToText(43831 + 0.6 * second), QStringLiteral("2020-01-01T00:00:01"));
    // A quarter of a second rounds down to midnight, and a text at midnight leaves out the time.
    EXPECT_EQ(qvt::dayNumberToText(43831 + 0.25 * second), QStringLiteral("2020-01-01"));
}

TEST(KRVCommon, SmallConversions)
{
    // Spaces around the number are accepted, but a character left over after it, as in "4x", gives
    // the fallback.
    EXPECT_EQ(strToIntDef(" 42 ", 7), 42);
    EXPECT_EQ(strToIntDef("4x", 7), 7);
    EXPECT_EQ(base64Encode("hi!"), QString("aGkh"));
    // In doubles 0.1 + 0.2 is 0.30000000000000004, so == would fail here.
    EXPECT_TRUE(sameFloat(0.1 + 0.2, 0.3));
    EXPECT_FALSE(sameFloat(1.0, 1.1));
}

} // namespace
