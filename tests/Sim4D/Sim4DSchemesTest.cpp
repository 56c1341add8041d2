// Display schemes of the template, their default rows and copies, and the
// simulation tables through save, reopen and the data upgrade.
#include "Sim4DFixture.h"

#include <RowCopies.h>
#include <Sim4DModuleQVTHandle.h>

#include <MirelProject.h>
#include <ModelFiles.h>
#include <ProjectUpgrade.h>
#include <QFileInfo>
#include <QProcess>
#include <QVT.h>
#include <QVTFilterText.h>
#include <QVTRecordList.h>

namespace {

// These rows belong to a scheme through simulate_display_plan_id. Each table has a twin with the
// suffix _default, whose rows are keyed by plan_type instead.
const QStringList kWorkTables{"simulate_display_config", "simulate_dynm_feature", "element_order"};

QString num(quint64 v)
{
    return QVTFilterText::number(v);
}

} // namespace

class Sim4DSchemesTest : public Sim4DFixture
{
};

TEST_F(Sim4DSchemesTest, NewProjectHoldsOneBuiltInSchemeOfEachKindWithItsDefaults)
{
    const QVTTable plans = table(QStringLiteral("simulate_display_plan"));
    // Two records in all, with a hit for each kind in the loop, prove exactly one scheme per kind.
    ASSERT_EQ(plans.recordCount(), 2);
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        const QVTRecord plan = plans.locateEx(QStringLiteral("plan_type = %1").arg(kind));
        ASSERT_FALSE(plan.isNull());
        EXPECT_FALSE(plan.asBoolean(QStringLiteral("is_user")));
        const QString mine = QStringLiteral("simulate_display_plan_id = %1").arg(num(plan.id64()));
        const QString defaults = QStringLiteral("plan_type = %1").arg(kind);
        // The built-in scheme holds exactly its kind's defaults.
        for (const QString &t : kWorkTables)
            EXPECT_EQ(count(t, mine), count(t + QStringLiteral("_default"), defaults)) << t.toStdString();
        // Compared in the order the rows come back, so the order is checked as well as the values.
        // Five states for each of two kinds make the ten default rows counted in later tests.
        QStringList states;
        for (const QVTRecord &r : table(QStringLiteral("simulate_display_config")).createRecordList(mine))
            states << QString::number(r.asInteger(QStringLiteral("state_type")));
        EXPECT_EQ(states, (QStringList{"1", "2", "3", "4", "5"}));
        EXPECT_GT(count(QStringLiteral("element_order"), mine + QStringLiteral(" and (specialty_id = 1)")), 0);
        EXPECT_GT(count(QStringLiteral("simulate_dynm_feature"), mine), 0);
    }
    // Colours carry alpha 255: negative numbers, red among them.
    for (const QVTRecord &r : table(QStringLiteral("simulate_display_config_default")).createRecordList())
        EXPECT_LT(r.asInteger(QStringLiteral("solid_color")), 0);
    // -65536 is 0xFFFF0000 read as a signed 32-bit number: 4294901760 - 4294967296. Alpha 255 sets
    // the top bit, which makes the value negative.
    EXPECT_GT(count(QStringLiteral("simulate_display_config_default"), QStringLiteral("solid_color = -65536")), 0);
    // No default order names an axis grid.
    EXPECT_EQ(count(QStringLiteral("element_order_default"),
                    QStringLiteral("(element_type_name = '轴网') or (element_type_name = '辅助轴线')")),
              0);
}

TEST_F(Sim4DSchemesTest, DefaultCopiesGetFreshIdsAndTheSchemeAndLeaveDefaultsAlone)
{
    const int defaultsBefore = count(QStringLiteral("simulate_display_config_default"));
    // The count alone would miss a default row that was replaced by another, so the ids are kept
    // too.
    const QString snapshot = ids(QStringLiteral("simulate_display_config_default"), QString());
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        // The call gets the work table and the kind, not the default table. The scheme ids 4243
        // and 4244 are made up; the test creates no schemes for them.
        const QList<QVTRecord> made =
            Sim4DModule::copyDefaultRows(table(QStringLiteral("simulate_display_config")), kind, 4242 + quint64(kind));
        const QVTRecordList defaults =
            table(QStringLiteral("simulate_display_config_default")).createRecordList(QStringLiteral("plan_type = %1").arg(kind));
        // Stops on a size mismatch, since the loop reads both lists with one index and expects
        // copy i to come from default i.
        ASSERT_EQ(made.size(), defaults.count());
        for (int i = 0; i < made.size(); ++i) {
            EXPECT_NE(made[i].id64(), defaults.at(i).id64());
            EXPECT_TRUE(made[i].isInTable());
            EXPECT_EQ(made[i].asUInt64(QStringLiteral("simulate_display_plan_id")), 4242 + quint64(kind));
            for (const char *f : {"name", "state_type", "color_type", "solid_color", "transparency", "order_no"})
                EXPECT_EQ(made[i].asVariant(QLatin1String(f)), defaults.at(i).asVariant(QLatin1String(f))) << f;
        }
    }
    EXPECT_EQ(count(QStringLiteral("simulate_display_config_default")), defaultsBefore);
    EXPECT_EQ(ids(QStringLiteral("simulate_display_config_default"), QString()), snapshot);
}

TEST_F(Sim4DSchemesTest, RowsOfOneOwnerCopyTogether)
{
    const QVTRecord plan = table(QStringLiteral("simulate_display_plan")).records(0);
    const QString source = QStringLiteral("simulate_display_plan_id = %1").arg(num(plan.id64()));
    for (const QString &t : kWorkTables) {
        SCOPED_TRACE(t.toStdString());
        const QVTRecordList rows = table(t).createRecordList(source);
        // The last two arguments are the owner to copy from and the owner to write into the
        // copies. The source filter does not match the copies, as they carry 777.
        const QList<QVTRecord> made = Sim4DModule::copyRowsByKey(table(t), QStringLiteral("simulate_display_plan_id"), plan.id64(), 777);
        ASSERT_EQ(made.size(), rows.count());
        EXPECT_EQ(count(t, QStringLiteral("simulate_display_plan_id = 777")), rows.count());
        for (int i = 0; i < made.size(); ++i)
            EXPECT_NE(made[i].id64(), rows.at(i).id64());
    }
    // An owner without rows is a normal case and gives an empty list.
    EXPECT_TRUE(Sim4DModule::copyRowsByKey(table(QStringLiteral("element_order")), QStringLiteral("simulate_display_plan_id"), 31337, 1).isEmpty());
}

TEST_F(Sim4DSchemesTest, DeletingASchemeRemovesItsRows)
{
    QVTTable plans = table(QStringLiteral("simulate_display_plan"));
    const QVTRecord plan = plans.records(1);
    // Just the scheme's own record is removed here; the rows in the three work tables have to go
    // as a consequence of this call.
    plans.remove(plan);
    for (const QString &t : kWorkTables)
        EXPECT_EQ(count(t, QStringLiteral("simulate_display_plan_id = %1").arg(num(plan.id64()))), 0) << t.toStdString();
    EXPECT_GT(count(QStringLiteral("element_order")), 0) << "the other scheme keeps its rows";
}

TEST_F(Sim4DSchemesTest, EmptyTableGivesOrderOne)
{
    QVTTable plans = table(QStringLiteral("simulate_display_plan"));
    // The two built-in schemes give 3; once the table is emptied, numbering starts again at 1.
    EXPECT_EQ(Sim4DModule::nextOrderNo(plans), 3);
    model().batchRemoveRecord(plans.createRecordList());
    EXPECT_EQ(Sim4DModule::nextOrderNo(plans), 1);
}

TEST_F(Sim4DSchemesTest, SavedProjectKeepsTheRowsAndSqliteFindsThem)
{
    addSpecialty(1, QStringLiteral("土建"));
    const QVTRecord sim =
        Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimScheme(QStringLiteral("存盘"), 12, QDate(2024, 5, 1), QDate(2024, 5, 12));
    // Kept as a plain number because the record belongs to the model about to be closed; after the
    // reopen the row is looked up afresh by this id.
    const quint64 simId = sim.id64();
    const QString descriptor = project()->filePath();
    ASSERT_TRUE(project()->save());
    ASSERT_TRUE(project()->close());
    ASSERT_TRUE(MirelProject::openLocal(descriptor)) << MirelProject::lastError().toStdString();
    const QVTRecord back = table(QStringLiteral("simulation")).findByID64(simId);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.asString(QStringLiteral("name")), QStringLiteral("存盘"));
    EXPECT_EQ(back.asInteger(QStringLiteral("duration")), 12);
    EXPECT_EQ(count(QStringLiteral("simulate_viewer"), QStringLiteral("simulation_id = %1").arg(num(simId))), 1);
    EXPECT_EQ(count(QStringLiteral("feature_animation")), 1);
    EXPECT_EQ(count(QStringLiteral("simulate_display_plan")), 2);

    const QString file = QFileInfo(descriptor).absolutePath() + QStringLiteral("/MirelProjectTemplate.qvt");
    // Runs the sqlite3 command-line program, which must be on the path, and returns its trimmed
    // output. Reading the file from outside the library shows what is on disk, not what the open
    // project holds in memory.
    auto sqlite = [&](const QString &statement) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {file, statement});
        // A fatal assertion cannot be used in a lambda that returns a value, so a failed start or
        // a run over 60 seconds is recorded and the test goes on.
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    auto query = [&](const QString &tableName, const QString &what) {
        // Stored tables are named t plus a number, and qvt_table maps the logical name to it: a
        // table_no of 7 leads to t7.
        const QString no = sqlite(QStringLiteral("select table_no from qvt_table where name = '%1'").arg(tableName));
        return sqlite(QStringLiteral("select %1 from t%2").arg(what, no));
    };
    EXPECT_EQ(query(QStringLiteral("simulation"), QStringLiteral("count(*)")), QStringLiteral("1"));
    EXPECT_EQ(query(QStringLiteral("simulate_viewer"), QStringLiteral("count(*)")), QStringLiteral("1"));
    EXPECT_EQ(query(QStringLiteral("simulate_viewer_trans_setting"), QStringLiteral("count(*)")), QStringLiteral("1"));
    EXPECT_EQ(query(QStringLiteral("simulate_display_plan"), QStringLiteral("count(*)")), QStringLiteral("2"));
    EXPECT_EQ(query(QStringLiteral("simulate_display_config_default"), QStringLiteral("count(*)")), QStringLiteral("10"));
}

TEST_F(Sim4DSchemesTest, UpgradeAddsTheTablesAndDefaultRowsToOlderProjects)
{
    const QString descriptor = project()->filePath();
    // Closed first, as the block below rewrites the project's file through a model of its own.
    ASSERT_TRUE(project()->close());
    const QString main = QFileInfo(descriptor).absolutePath() + QStringLiteral("/MirelProjectTemplate.qvt");
    {
        // The project as an older version left it: no simulation tables and
        // empty default tables.
        QVTModel m = loadTableModel(main);
        // The default tables stay but are emptied, while the eight work tables are dropped. The
        // upgrade thus meets both a table without rows and a table that does not exist.
        QVTTables tables = m.findDatabase(QStringLiteral("DB")).tables();
        m.findTable(QStringLiteral("DB"), QStringLiteral("mirel_project")).records(0).setAsString(QStringLiteral("version"), QStringLiteral("1044"));
        for (const char *name : {"simulate_display_config_default", "simulate_dynm_feature_default", "element_order_default"})
            m.batchRemoveRecord(m.findTable(QStringLiteral("DB"), QLatin1String(name)).createRecordList());
        m.setMode(0);
        for (const char *name : {"simulation", "simulate_viewer", "simulate_viewer_trans_setting", "feature_animation",
                                 "simulate_display_plan", "simulate_display_config", "simulate_dynm_feature", "element_order"})
            tables.remove(tables.find(QLatin1String(name)));
        m.setMode(2);
        ASSERT_TRUE(saveModelFiles({ModelFile{m, main}}));
    }
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    // Confirms the starting point: opening alone does not bring the table back, so what is found
    // later is the upgrade's work.
    ASSERT_TRUE(table(QStringLiteral("simulation")).isNull());
    ASSERT_TRUE(ProjectUpgrade::instance()->upgrade()) << ProjectUpgrade::instance()->errorText().toStdString();
    for (const char *name : {"simulation", "simulate_viewer", "simulate_viewer_trans_setting", "feature_animation"})
        EXPECT_FALSE(table(QLatin1String(name)).isNull()) << name;
    // Two schemes and ten display defaults are the numbers a new project holds.
    EXPECT_EQ(count(QStringLiteral("simulate_display_plan")), 2);
    EXPECT_EQ(count(QStringLiteral("simulate_display_config_default")), 10);
    EXPECT_GT(count(QStringLiteral("simulate_display_config")), 0);
    // The defaults are not logged for the cloud; the schemes are.
    EXPECT_EQ(count(QStringLiteral("change_log"), QStringLiteral("name = 'simulate_display_config_default'")), 0);
    EXPECT_EQ(count(QStringLiteral("change_log"), QStringLiteral("name = 'simulate_display_plan'")), 2);
    // The upgraded tables work.
    addElementTables();
    // The second argument is 1 but the duration must be 3: it comes from the dates, 1 to 3 January
    // with both ends counted.
    const QVTRecord sim = Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimScheme(
        QStringLiteral("u"), 1, QDate(2024, 1, 1), QDate(2024, 1, 3));
    EXPECT_EQ(sim.asInteger(QStringLiteral("duration")), 3);
}
