// Each test runs in its own process under CTest, so the process-wide mask,
// mode and log file start from their defaults every time.
#include "LogMessage.h"
#include "Loger.h"
#include "TempDir.h"
#include "TestPaths.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace {

// Captures std::cout for the lifetime of the object.
class CoutCapture
{
public:
    // The initialiser uses m_buf, so m_buf has to be declared before m_old: members are built in
    // declaration order, whatever the initialiser list says.
    CoutCapture() : m_old(std::cout.rdbuf(m_buf.rdbuf())) {}
    // Puts the old buffer back before m_buf is destroyed; otherwise std::cout would go on writing
    // into a dead stream.
    ~CoutCapture() { std::cout.rdbuf(m_old); }
    std::string text() const { return m_buf.str(); }

private:
    std::stringstream m_buf;
    std::streambuf *m_old;
};

// The LogMessage is a temporary that dies at the semicolon, so the tests can check the output as
// soon as this returns. The name and row 73 are repeated in the pattern of the first test.
void logLine(LogLevel level, const std::string &text)
{
    LogMessage("AbstractMainWindow", 73, level).logStream() << text;
}

// A file that cannot be opened reads as empty, so a check that some text is present then fails,
// but a check that text is absent passes.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString todayLogName(const QString &prefix)
{
    return prefix + QDate::currentDate().toString("yyyy-MM-dd") + ".log";
}

} // namespace

TEST(LogMessage, DefaultsWriteErrorToConsoleOnlyWithPrefix)
{
    CoutCapture out;
    logLine(LogError, "boom");
    // The brackets hold name, row and time, then come a full-width colon and a space. Five past
    // nine and seven seconds must show as 9:5:7; 09:05:07 does not match.
    const QString line = QString::fromStdString(out.text());
    // Hours, minutes and seconds carry no leading zeros.
    const QRegularExpression re(QStringLiteral(
        "^\\[AbstractMainWindow row:73 (0|1?[0-9]|2[0-3]):(0|[1-5]?[0-9]):(0|[1-5]?[0-9])\\]： boom\\n$"));
    EXPECT_TRUE(re.match(line).hasMatch()) << out.text();
}

TEST(LogMessage, EmptyTextStillWritesWholePrefix)
{
    CoutCapture out;
    logLine(LogError, "");
    const std::string s = out.text();
    // Stops the test on short output, since s.size() - 6 would wrap round and make substr throw.
    ASSERT_GE(s.size(), 6u);
    // The six bytes are the bracket, three bytes of UTF-8 for the full-width colon, the space and
    // the newline.
    EXPECT_EQ(s.substr(s.size() - 6), "]\xEF\xBC\x9A \n");
}

struct MaskCase { int mask; LogLevel level; bool written; };

class LogMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(LogMask, LevelAgainstMask)
{
    const MaskCase c = GetParam();
    // A negative mask means the setter is not called, so the case sees the mask the process
    // started with.
    if (c.mask >= 0)
        Loger::setOutLevel(c.mask);
    CoutCapture out;
    logLine(c.level, "x");
    EXPECT_EQ(!out.text().empty(), c.written) << "mask " << c.mask << " level " << c.level;
}

// GoogleTest allows no minus sign in a test name, so -1 becomes "Default", as in
// "maskDefault_level1". Mask and level together must stay unique in the table.
std::string maskCaseName(const ::testing::TestParamInfo<MaskCase> &info)
{
    const MaskCase &c = info.param;
    return "mask" + (c.mask < 0 ? std::string("Default") : std::to_string(c.mask)) + "_level" + std::to_string(c.level);
}

// The default 14 is 8 + 4 + 2, so it lacks the 1 of LogDebug, and 15 adds it.
INSTANTIATE_TEST_SUITE_P(Table, LogMask, ::testing::Values(
    MaskCase{-1, LogDebug, false},     // default mask 14 shuts out 1
    MaskCase{-1, LogInfo, true},
    MaskCase{-1, LogWarning, true},
    MaskCase{-1, LogError, true},
    MaskCase{15, LogDebug, true},
    MaskCase{0, LogError, false},
    MaskCase{0, LogDebug, false},
    MaskCase{8, LogWarning, false}), maskCaseName);

TEST(Loger, ModesRouteConsoleAndFile)
{
    testsupport::TempDir dir;
    const QString prefix = dir.file("quillon_");
    CoutCapture out;
    Loger::initLog(prefix.toStdString());
    // A successful open prints nothing; stopping here keeps an open failure from looking like a
    // routing error below.
    ASSERT_TRUE(out.text().empty()) << out.text();

    Loger::setOutMode(LogFile);
    logLine(LogError, "file-only");
    EXPECT_TRUE(out.text().empty());

    Loger::setOutMode(LogConsole);
    logLine(LogError, "console-only");

    Loger::setOutMode(LogConsoleAndFile);
    logLine(LogError, "both");

    // 7 is none of the modes used above, and a line logged under it must reach neither the console
    // nor the file.
    Loger::setOutMode(static_cast<LogMode>(7));
    logLine(LogError, "nowhere");

    // Nothing has closed the log yet, so the lines must already have left the logger's buffers to
    // be seen here.
    const QByteArray file = readFile(todayLogName(prefix));
    EXPECT_TRUE(file.contains("]\xEF\xBC\x9A file-only\n"));
    EXPECT_TRUE(file.contains("]\xEF\xBC\x9A both\n"));
    EXPECT_FALSE(file.contains("console-only"));
    EXPECT_FALSE(file.contains("nowhere"));
    EXPECT_FALSE(file.contains('\r'));

    const std::string console = out.text();
    EXPECT_NE(console.find("console-only"), std::string::npos);
    EXPECT_NE(console.find("both"), std::string::npos);
    EXPECT_EQ(console.find("file-only"), std::string::npos);
    EXPECT_EQ(console.find("nowhere"), std::string::npos);
}

TEST(Loger, AppendsToExistingFile)
{
    testsupport::TempDir dir;
    const QString prefix = dir.file("app");
    // Must come before initLog and use the very name it will open, or there would be no old
    // content to keep.
    dir.write(QFileInfo(todayLogName(prefix)).fileName(), "old line\n");
    Loger::initLog(prefix.toStdString());
    Loger::setOutMode(LogFile);
    logLine(LogError, "new line");
    const QByteArray file = readFile(todayLogName(prefix));
    EXPECT_TRUE(file.startsWith("old line\n"));
    EXPECT_TRUE(file.endsWith("new line\n"));
}

TEST(Loger, FileModeWithoutOpenFileWritesNothing)
{
    // No initLog ran in this process, so there is no file to write to, and the line must not fall
    // back to the console.
    Loger::setOutMode(LogFile);
    CoutCapture out;
    logLine(LogError, "lost");
    EXPECT_TRUE(out.text().empty());
}

TEST(Loger, MissingFolderReportsFailedOpen)
{
    testsupport::TempDir dir;
    CoutCapture out;
    Loger::initLog(dir.file("no/such/folder/log_").toStdString());
    EXPECT_EQ(out.text(), "open log file failed!\n");
    // The mode was never changed, so this also shows that a failed open leaves console logging
    // working.
    logLine(LogError, "still on console");
    EXPECT_NE(out.text().find("still on console"), std::string::npos);
}

TEST(TestFrame, PathsReachTests)
{
    EXPECT_TRUE(QFileInfo(testsupport::sourceDir() + "/CMakeLists.txt").isFile());
    EXPECT_TRUE(QFileInfo(testsupport::programDir() + "/libFundle.so").isFile());
    EXPECT_TRUE(QFileInfo(testsupport::artifactDir()).isDir());
}
