/*
 * Checks the two outputs of the behaviour log: a dated text file in a temporary folder and the
 * JSON records handed to the UsageStats sink. The fixture points the log at that folder, installs
 * a sink that appends name and JSON pairs to a list, and fills the Global singleton whose user and
 * project fields come back in the records. Tests then log a function code or a project close and
 * read both outputs. The CsvFile tests at the end stand apart from the fixture and cover
 * overwriting, refused writes and reported failures.
 */
#include <BehaviorLog.h>
#include <CsvFile.h>
#include <TempDir.h>
#include <UsageStats.h>

#include <Global.h>
#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

class BehaviorLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log = BehaviorLog::instance();
        log->open();
        log->setFolder(dir.file(QStringLiteral("behavior")));
        UsageStats::init(QStringLiteral("VRQ2020"), QStringLiteral("1.0"));
        // The sink captures this fixture, so it must be detached before the fixture goes away;
        // TearDown does that first.
        UsageStats::setSink([this](const QString &name, const QString &json) { sent.append({name, json}); });
        Global *g = Singleton<Global>::instance();
        g->userID = QStringLiteral("u1");
        g->projectId = 42;
        g->projectName = QStringLiteral("工程");
    }
    void TearDown() override
    {
        UsageStats::setSink(nullptr);
        UsageStats::release();
        log->setFolder(QString());
    }
    QStringList lines() const
    {
        // The name uses the date at the moment of reading, in ISO form such as 2024-03-04.log.
        QFile f(dir.file(QStringLiteral("behavior/") + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".log")));
        // A file that was never created reads as no lines, which is what the unknown-code test
        // relies on.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Needs at least one sent record, since last() on an empty list is invalid. Text that is not a
    // JSON object gives an empty object, so the value checks then see defaults.
    QJsonObject lastRecord() const { return QJsonDocument::fromJson(sent.last().second.toUtf8()).object(); }

    testsupport::TempDir dir;
    BehaviorLog *log = nullptr;
    QList<QPair<QString, QString>> sent;
};

TEST_F(BehaviorLogTest, FirstRowOfARepeatedCode)
{
    ASSERT_TRUE(log->isOpen());
    log->logFunction(1012002);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines().first().startsWith(QStringLiteral("[]\t[")));
    EXPECT_TRUE(lines().first().endsWith(QStringLiteral("]\t[1012002-Quillon-组合构件-新建]")));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().first, QStringLiteral("组合构件-新建"));
    const QJsonObject r = lastRecord();
    EXPECT_EQ(r.value(QStringLiteral("pcode")).toInt(), 82324);
    EXPECT_EQ(r.value(QStringLiteral("fncode")).toInt(), 1012002);
    EXPECT_EQ(r.value(QStringLiteral("fngroup")).toString(), QStringLiteral("Quillon"));
    EXPECT_EQ(r.value(QStringLiteral("gid")).toString(), QStringLiteral("u1"));
    EXPECT_EQ(r.value(QStringLiteral("dognum")).toString(), QString());
    EXPECT_EQ(r.value(QStringLiteral("utype")).toInt(), 2);
    // The default of true makes a missing "debug" key fail here as well as a true one.
    EXPECT_FALSE(r.value(QStringLiteral("debug")).toBool(true));
    // The project id is set as the number 42 but travels as text; toString() on a JSON number
    // would give an empty string.
    EXPECT_EQ(r.value(QStringLiteral("projectid")).toString(), QStringLiteral("42"));
    EXPECT_EQ(r.value(QStringLiteral("prjname")).toString(), QStringLiteral("工程"));
    EXPECT_FALSE(r.contains(QStringLiteral("query")));
    EXPECT_FALSE(r.contains(QStringLiteral("duration")));
}

TEST_F(BehaviorLogTest, UnknownCodeRecordsNothing)
{
    log->logFunction(4242);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(BehaviorLogTest, QueryTextBecomesAMember)
{
    log->logFunction(10101, QStringLiteral("q=1"));
    const QJsonObject query = lastRecord().value(QStringLiteral("query")).toObject();
    // Comparing the whole key list also proves that the function's name is the only member under
    // "query".
    EXPECT_EQ(query.keys(), QStringList{QStringLiteral("新建动画")});
    EXPECT_EQ(query.value(QStringLiteral("新建动画")).toString(), QStringLiteral("q=1"));
}

TEST_F(BehaviorLogTest, ProjectCloseRecord)
{
    // The start lies 90.9 seconds back and "90" is expected, so the fraction is dropped, not
    // rounded. The test has 100 ms before the duration would read 91.
    log->setProjectStart(QDateTime::currentDateTime().addMSecs(-90900));
    log->logProjectClose(QStringLiteral("/w/p/"), QStringLiteral("3"), QStringLiteral("1024"));
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines().first().startsWith(QStringLiteral("[]\t[")));
    EXPECT_TRUE(lines().first().endsWith(QStringLiteral("]\t[10000-工信息-工程信息]")));
    const QJsonObject r = lastRecord();
    EXPECT_EQ(r.value(QStringLiteral("duration")).toString(), QStringLiteral("90"));
    EXPECT_EQ(r.value(QStringLiteral("prjfullpath")).toString(), QStringLiteral("/w/p/"));
    EXPECT_EQ(r.value(QStringLiteral("prjedocnt")).toString(), QStringLiteral("3"));
    EXPECT_EQ(r.value(QStringLiteral("prjsize")).toString(), QStringLiteral("1024"));
}

TEST_F(BehaviorLogTest, WithoutClientNothingIsSent)
{
    // Only the usage client goes away; the file line must still be written. TearDown calls
    // release() again, so a second release has to be harmless.
    UsageStats::release();
    log->logFunction(10102);
    EXPECT_EQ(lines().size(), 1);
    EXPECT_TRUE(sent.isEmpty());
}

TEST(CsvFile, WritesTextWithoutTruncating)
{
    testsupport::TempDir dir;
    const QString path = dir.write(QStringLiteral("a.csv"), "old,");
    CsvFile f;
    // Before open() there is nothing to write to, and the call reports that by its result.
    EXPECT_FALSE(f.writeText(QStringLiteral("x")));
    ASSERT_TRUE(f.open(path));
    EXPECT_FALSE(f.writeText(QString()));
    // The character takes three bytes in UTF-8 and replaces "old" from the start of the file. The
    // fourth byte, the comma, survives because opening does not truncate, hence "新," at the end.
    EXPECT_TRUE(f.writeText(QStringLiteral("新")));
    f.close();
    EXPECT_FALSE(f.writeText(QStringLiteral("y")));
    f.release();
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(in.readAll()), QStringLiteral("新,"));
}

// A device that takes no byte: the write is reported as failed.
TEST(CsvFile, AFailedWriteIsReported)
{
    // The device exists on Linux; elsewhere the test is skipped and not failed.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    CsvFile f;
    // Opening succeeds even though no write can, so the error has to surface from the write calls
    // themselves. Data left in a buffer would hide it until a later flush.
    ASSERT_TRUE(f.open(QStringLiteral("/dev/full")));
    EXPECT_FALSE(f.writeText(QStringLiteral("新,")));
    EXPECT_FALSE(f.writeBytes("a,b\r\n", 5));
    f.release();
    EXPECT_FALSE(f.writeBytes("a", 1));
}
