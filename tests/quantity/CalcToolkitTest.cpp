// The curve toolkit's model, range, stale state and saved dimensions.
#include "SeriesFixture.h"

#include <Global.h>
#include <QVT.h>
#include <QVTFieldSchemas.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace quantitytest;

namespace {

// Adds nothing to SeriesFixture; the separate name makes these tests a gtest suite of their own.
class CalcToolkitTest : public SeriesFixture
{
};

// A toolkit starts out stale and without dates. Its constructor also reads saved dimensions, so an
// empty Dimension table further requires that the current Global settings lead to no saved file.
TEST_F(CalcToolkitTest, NewToolkitHasTheTwelveEmptyTables)
{
    PXMScheduleChartCalcToolkit kit;
    EXPECT_TRUE(kit.stale);
    EXPECT_TRUE(kit.startDate().isNull());
    EXPECT_TRUE(kit.endDate().isNull());
    // Compared by index, so this list must follow the order of the tables in the model.
    const char *const names[] = {"Dimension", "ScheduleInfo", "ScheduleOtherFee", "ScheduleBQRes", "ScheduleEDORes",
                                 "ScheduleBQResSummary", "ScheduleBQDimensionSummary", "ScheduleEDOResSummary",
                                 "ScheduleCostSummary", "ScheduleOtherFeeSummary", "ScheduleEDORes_All",
                                 "ScheduleBQRes_All"};
    const QVTTables tables = kit.model().findDatabase("DB").tables();
    ASSERT_EQ(tables.count(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(tables.items(i).name(), QLatin1String(names[i]));
        EXPECT_EQ(tables.items(i).recordCount(), 0);
    }
    // the model is shared, not copied
    EXPECT_TRUE(kit.model() == kit.model());
}

// Defaults are read from new records that are not yet in a table, so they come from the schema and
// not from stored rows.
TEST_F(CalcToolkitTest, SchemaTypesDefaultsAndLinks)
{
    PXMScheduleChartCalcToolkit kit;
    QVTRecord dim = table(kit, "Dimension").newRecord();
    EXPECT_DOUBLE_EQ(dim.asFloat("Factor"), 1.0);
    EXPECT_TRUE(dim.asBoolean("Visible"));
    QVTRecord info = table(kit, "ScheduleInfo").newRecord();
    EXPECT_FALSE(info.asBoolean("IsHasPlanDate"));
    EXPECT_FALSE(info.asBoolean("IsCalced"));
    EXPECT_EQ(table(kit, "ScheduleCostSummary").newRecord().asInteger("NodeType"), 1);
    const QVTFieldSchemas f = table(kit, "Dimension").tableSchema().fieldSchemas();
    EXPECT_EQ(f.items(f.indexOf("Type")).fieldKind(), int(qfkEnum));
    EXPECT_EQ(f.items(f.indexOf("MarketPrice")).dataType(), int(qdtDecimal));
    EXPECT_EQ(f.items(f.indexOf("DimensionPID")).fieldKind(), int(qfkForeignKey));

    // removing a ScheduleInfo row takes its detail rows with it
    QVTTable infos = table(kit, "ScheduleInfo");
    // info has had its id since newRecord, and the detail rows below store that id as their link
    // to it.
    infos.append(info);
    QVTRecord e = table(kit, "ScheduleEDORes").newRecord();
    e.setAsUInt64("ScheduleInfoID", info.id64());
    table(kit, "ScheduleEDORes").append(e);
    QVTRecord b = table(kit, "ScheduleBQRes").newRecord();
    b.setAsUInt64("ScheduleInfoID", info.id64());
    table(kit, "ScheduleBQRes").append(b);
    QVTRecordList gone = QVTRecordList::create();
    gone.add(info);
    // Only the ScheduleInfo row is in the list. The two detail rows must go through their link, or
    // they would point at a row that no longer exists.
    kit.model().batchRemoveRecord(gone);
    EXPECT_EQ(table(kit, "ScheduleEDORes").recordCount(), 0);
    EXPECT_EQ(table(kit, "ScheduleBQRes").recordCount(), 0);
}

// The steps run on one toolkit, so each depends on the range the one before it stored; reordering
// them changes the expected results. An invalid start is stored as 1899-12-31 and an invalid end
// as 9999-12-30. Passing the invalid start a second time still counts as a change, although the
// stored range stays the same.
TEST_F(CalcToolkitTest, SetDateRange)
{
    PXMScheduleChartCalcToolkit kit;
    const QDate a(2024, 3, 4), b(2024, 3, 8);
    struct Step
    {
        const char *name;
        QDate start, end;
        bool result;
        QDate storedStart, storedEnd;
    } steps[] = {
        {"first range", a, b, true, a, b},
        {"same range", a, b, false, a, b},
        {"invalid start", QDate(), b, true, QDate(1899, 12, 31), b},
        {"invalid start again", QDate(), b, true, QDate(1899, 12, 31), b},
        {"invalid end", a, QDate(), true, a, QDate(9999, 12, 30)},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared before each step, so that a true afterwards comes from this call and not from
        // construction or an earlier step.
        kit.stale = false;
        EXPECT_EQ(kit.setDateRange(s.start, s.end), s.result);
        // The flag follows the return value: repeating a valid range must not mark the series
        // stale.
        EXPECT_EQ(kit.stale, s.result);
        EXPECT_EQ(kit.startDate(), s.storedStart);
        EXPECT_EQ(kit.endDate(), s.storedEnd);
    }
    kit.stale = false;
    kit.markSeriesStale();
    EXPECT_TRUE(kit.stale);
}

// The account becomes one folder name below the common folder. A plain name is used as it stands;
// one with separators, dots alone, no characters or non-Latin letters must be replaced by some
// other single name.
TEST_F(CalcToolkitTest, AccountSegmentStaysInsideTheCommonFolder)
{
    Global::instance()->projectCommonDir = dir.path() + "/common/";
    struct Case
    {
        const char *account;
        bool plain;
    } cases[] = {{"alice_01-x", true}, {"../x", false}, {"a/b", false}, {"..", false}, {"", false}, {"名字", false}};
    const QString root = QDir::cleanPath(dir.path() + "/common");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.account);
        // Account and user ID get the same text, so the path cannot owe an acceptable folder name
        // to the other of the two.
        Global::instance()->account = QString::fromUtf8(c.account);
        Global::instance()->userID = QString::fromUtf8(c.account);
        const QString path = PXMScheduleChartCalcToolkit::dimensionsFilePath();
        // Resolves ".." and doubled slashes first. Otherwise a path such as "common/../x" would
        // pass the prefix check while lying outside the folder.
        const QString clean = QDir::cleanPath(path);
        EXPECT_TRUE(clean.startsWith(root + "/")) << path.toStdString();
        EXPECT_TRUE(clean.endsWith("/Mirelon/Dimension.QVT"));
        // Goes up twice, from the file to its folder and from there to the account's folder.
        const QString segment = QFileInfo(QFileInfo(clean).absolutePath()).absolutePath();
        // The account's folder must sit directly in the common folder, so "a/b" may not turn into
        // two levels.
        EXPECT_EQ(QFileInfo(segment).absolutePath(), root);
        // For a name that is not plain, only the difference is checked, not what replaces it.
        EXPECT_EQ(QFileInfo(segment).fileName() == QString::fromUtf8(c.account), c.plain);
    }
}

TEST_F(CalcToolkitTest, ReadsTheDimensionsTheSettingsWrote)
{
    Global::instance()->projectCommonDir = dir.path() + "/common/";
    Global::instance()->account = "alice";
    {
        // the settings' side: edit Dimension and save the model
        PXMScheduleChartCalcToolkit settings;
        QVTTable d = table(settings, "Dimension");
        QVTRecord group = d.newRecord();
        // The ids 5 and 9 are set by hand and leave a gap, so a load that renumbered the rows
        // would be noticed; it would also break the member's DimensionPID of 5.
        group.setID64(5);
        group.setAsString("Name", "curve");
        d.append(group);
        QVTRecord member = d.newRecord();
        member.setID64(9);
        member.setAsUInt64("DimensionPID", 5);
        member.setAsString("Code", "R1");
        member.setAsFloat("Factor", 2.0);
        d.append(member);
        const QString path = PXMScheduleChartCalcToolkit::dimensionsFilePath();
        // The model is saved directly here, without saveDimensions, which would make the folders
        // itself.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVTModelPersistent(settings.model()).saveToFile(path);
    }
    // There is no separate load call: the constructor finds the file through the Global settings,
    // which therefore have to be set beforehand.
    PXMScheduleChartCalcToolkit kit;
    const QVTTable d = table(kit, "Dimension");
    ASSERT_EQ(d.recordCount(), 2);
    EXPECT_EQ(d.records(0).id64(), 5u);
    EXPECT_EQ(d.records(1).id64(), 9u);
    EXPECT_EQ(d.records(1).asUInt64("DimensionPID"), 5u);
    EXPECT_DOUBLE_EQ(d.records(1).asFloat("Factor"), 2.0);
    EXPECT_EQ(table(kit, "ScheduleInfo").recordCount(), 0);
    // new rows continue after the saved ids
    EXPECT_GT(d.newRecord().id64(), 9u);

    // another account sees none of them
    Global::instance()->account = "bob";
    // The other account leads to a different folder, which holds no file, so the table stays
    // empty.
    PXMScheduleChartCalcToolkit other;
    EXPECT_EQ(table(other, "Dimension").recordCount(), 0);
}

// Rows of a model file as the sqlite3 program prints them.
QString sqliteRows(const QString &path, const QString &sql)
{
    QProcess p;
    // The arguments are passed as a list without a shell, so quotes in the path or the statement
    // need no escaping. Opening read-only keeps the check from changing the file.
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), path, sql});
    // Covers a program that cannot be started, one that runs longer than 30 seconds and one that
    // reports an error. The caller learns of it only by the "sqlite3 failed" prefix of the
    // returned text.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST_F(CalcToolkitTest, SavedDimensionsReadBackOutsideAndByANewToolkit)
{
    Global::instance()->projectCommonDir = dir.path() + "/common/";
    Global::instance()->account = "carol";
    const QString path = PXMScheduleChartCalcToolkit::dimensionsFilePath();
    // Makes sure the folders do not exist yet, so the save below really has to create them.
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    {
        PXMScheduleChartCalcToolkit settings;
        QVTTable d = table(settings, "Dimension");
        QVTRecord group = d.newRecord();
        group.setID64(5);
        // A single quote, a double quote and %1 would each do damage if the name were pasted into
        // a statement or passed through QString::arg as part of the pattern.
        group.setAsString("Name", "混凝土'%1\"");
        d.append(group);
        QString error;
        // The folders are made on the way.
        ASSERT_TRUE(PXMScheduleChartCalcToolkit::saveDimensions(settings.model(), &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path + ".tmp"));
    }
    // The tables are listed first, so the test need not know how the model is laid out in the
    // file.
    const QString tables = sqliteRows(path, "select name from sqlite_master where type = 'table'");
    EXPECT_FALSE(tables.startsWith("sqlite3 failed")) << tables.toStdString();
    EXPECT_TRUE(QFile(path).open(QIODevice::ReadOnly));
    // The outside reader finds the name somewhere in the file's tables.
    bool found = false;
    for (const QString &t : tables.split('\n', Qt::SkipEmptyParts)) {
        const QString rows = sqliteRows(path, QStringLiteral("select * from \"%1\"").arg(t.trimmed()));
        // Keeps an earlier hit, since the tables searched after it need not contain the name.
        found = found || rows.contains(QStringLiteral("混凝土'%1\""));
    }
    EXPECT_TRUE(found) << tables.toStdString();

    PXMScheduleChartCalcToolkit kit;
    ASSERT_EQ(table(kit, "Dimension").recordCount(), 1);
    EXPECT_EQ(table(kit, "Dimension").records(0).asString("Name"), QStringLiteral("混凝土'%1\""));
}

TEST_F(CalcToolkitTest, SavingDimensionsKeepsOrRefusesAsTable)
{
    struct Case
    {
        const char *name;
        bool rows;
        bool commonDirIsAFile;
        bool ok;
    } cases[] = {
        {"no rows keep the old file", false, false, true},
        {"a folder that cannot be made", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, such as "no_rows_keep_the_old_file/", so no file of one
        // case reaches the other.
        const QString common = dir.path() + "/" + QString::fromLatin1(c.name).replace(' ', '_') + "/";
        Global::instance()->projectCommonDir = common;
        Global::instance()->account = "dave";
        const QString path = PXMScheduleChartCalcToolkit::dimensionsFilePath();
        if (c.commonDirIsAFile) {
            // Without its trailing slash the common folder's path becomes a plain file, and no
            // folder can be made below a file.
            QFile f(common.chopped(1));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            // The block closes this file before the toolkit is constructed, so "old" is on disk
            // when the constructor tries to read it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // An unreadable old file does not stop a toolkit.
        PXMScheduleChartCalcToolkit kit;
        EXPECT_EQ(table(kit, "Dimension").recordCount(), 0);
        // Without rows the save reports success but writes nothing, which is why the old bytes are
        // expected back further down.
        if (c.rows) {
            QVTTable d = table(kit, "Dimension");
            d.append(d.newRecord());
        }
        QString error;
        EXPECT_EQ(PXMScheduleChartCalcToolkit::saveDimensions(kit.model(), &error), c.ok);
        // The error text is empty exactly when the save succeeds.
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
        if (!c.commonDirIsAFile) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("old"));
        }
    }
    // This last toolkit has no rows either, yet its save must fail. The check for a common folder
    // therefore has to come before the case where an empty table counts as success.
    Global::instance()->projectCommonDir.clear();
    QString error;
    PXMScheduleChartCalcToolkit kit;
    EXPECT_FALSE(PXMScheduleChartCalcToolkit::saveDimensions(kit.model(), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
