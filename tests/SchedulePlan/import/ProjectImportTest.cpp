// The project-file import through the bridge: rows, links and the tree from
// an XML plan, the update in place, and the bridge's failures.
#include "ImportFixture.h"

#include <ChooseTimeColumnDlg.h>
#include <MSProjectImporter.h>
#include <MSProjectLibrary.h>
#include <ProductionPlanDeriver.h>
#include <KRVException.h>
#include <QVTRecordEventHandlers.h>
#include <QVTRecordList.h>

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

// Tasks with ids 1..5 (UIDs 10..14); the summary task first, an empty line (ID 7) before ID 5.
QByteArray planXml(const QByteArray &secondName = "开挖", bool withRoof = true, bool withColumn = false)
{
    // Each raw literal stops where a name goes in and a new one opens after it. The expected
    // values rest on these figures: MinutesPerDay 480 makes PT40H five days, and LinkLag counts
    // tenths of a minute, so 9600 is 960 minutes or two days. The blanks around 基础 check that
    // names come in trimmed.
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Project xmlns="http://schemas.microsoft.com/project"><MinutesPerDay>480</MinutesPerDay><Tasks>
<Task><UID>0</UID><ID>0</ID><Name>Plan</Name><OutlineNumber>0</OutlineNumber><OutlineLevel>0</OutlineLevel></Task>
<Task><UID>10</UID><ID>1</ID><Name> 基础 </Name><OutlineNumber>1</OutlineNumber><OutlineLevel>1</OutlineLevel>
  <Start>2024-03-01T08:00:00</Start><Finish>2024-03-06T00:00:00</Finish><Duration>PT40H0M0S</Duration><Critical>1</Critical></Task>
<Task><UID>11</UID><ID>2</ID><Name>)" + secondName + R"(</Name><OutlineNumber>1.1</OutlineNumber><OutlineLevel>2</OutlineLevel>
  <Start>2024-03-01T08:00:00</Start><Finish>2024-03-02T17:00:00</Finish><Duration>PT16H0M0S</Duration>
  <ActualStart>2024-03-01T09:00:00</ActualStart><ActualFinish>2024-03-03T00:00:00</ActualFinish><ActualDuration>PT12H0M0S</ActualDuration></Task>
<Task><UID>12</UID><ID>3</ID><Name>垫层</Name><OutlineNumber>1.2</OutlineNumber><OutlineLevel>2</OutlineLevel>
  <Start>2024-03-04T08:00:00</Start><Finish>2024-03-05T17:00:00</Finish><Duration>PT16H0M0S</Duration>
  <PredecessorLink><PredecessorUID>11</PredecessorUID><Type>1</Type><LinkLag>9600</LinkLag><LagFormat>7</LagFormat></PredecessorLink></Task>
)";
    // This task stands before IDs 4 and 5 in the XML but has ID 6, so its place in the text and
    // its row number differ. It has no Duration, and its link of type 3 lags 2400 tenths of a
    // minute, which is four hours.
    if (withColumn)
        xml += R"(<Task><UID>15</UID><ID>6</ID><Name>柱</Name><OutlineNumber>1.3</OutlineNumber><OutlineLevel>2</OutlineLevel>
  <Start>2024-03-05T08:00:00</Start><Finish>2024-03-05T17:00:00</Finish>
  <PredecessorLink><PredecessorUID>12</PredecessorUID><Type>3</Type><LinkLag>2400</LinkLag><LagFormat>5</LagFormat></PredecessorLink></Task>
)";
    // Leaving this task out gives the update a row that was imported before and is now gone. No
    // other task links to it, so the remaining links are the same either way.
    if (withRoof)
        xml += R"(<Task><UID>13</UID><ID>4</ID><Name>屋面</Name><OutlineNumber>2</OutlineNumber><OutlineLevel>1</OutlineLevel>
  <Start>2024-03-06T08:00:00</Start><Finish>2024-03-06T17:00:00</Finish><Duration>PT8H0M0S</Duration></Task>
)";
    // The IsNull task has no name and no dates and must not become a row. The milestone after it
    // carries two links, one without any lag, so that the joined predecessor text and the empty
    // delay are both covered.
    xml += R"(<Task><UID>16</UID><ID>7</ID><IsNull>1</IsNull></Task>
<Task><UID>14</UID><ID>5</ID><Name>验收</Name><OutlineNumber>3</OutlineNumber><OutlineLevel>1</OutlineLevel>
  <Start>2024-03-07T08:00:00</Start><Finish>2024-03-07T08:00:00</Finish><Duration>PT0H0M0S</Duration><Milestone>1</Milestone>
  <PredecessorLink><PredecessorUID>12</PredecessorUID><Type>0</Type></PredecessorLink>
  <PredecessorLink><PredecessorUID>11</PredecessorUID><Type>3</Type><LinkLag>2400</LinkLag><LagFormat>5</LagFormat></PredecessorLink>
</Task>
</Tasks></Project>
)";
    return xml;
}

// Takes its list by value, so the caller's stays as it was. It serves comparisons where only the
// set of entries matters and not the order in which the rows come out.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Runs plans through a real MSProjectImporter against the fixture's tables and reads the result
// back as short texts. A test writes a plan, calls readProject or import on an importer from
// importer(), then compares links(), parentName() and the fixture's column lists. The tables
// outlive the importers, so a second importer in the same test sees what the first one left there,
// which is what the update tests build on.
class ProjectImportTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        installBridge();
    }
    // The model and both tables have to be set before a read. Each call gives a fresh importer, so
    // nothing but the tables carries over from one import to the next.
    std::unique_ptr<MSProjectImporter> importer()
    {
        auto i = std::make_unique<MSProjectImporter>();
        i->setModel(model());
        i->setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
        return i;
    }
    // Joins every relation with the names at its two ends as "predecessor>successor type+delay": a
    // start-to-start link with four hours of lag reads "开挖>验收 3+4H", and one without lag ends at
    // the type. Sorted, so that the order in which relations were stored does not matter.
    QStringList links()
    {
        QStringList out;
        const QVTTable rel = table(QStringLiteral("schedule_relation"));
        const QVTTable s = table(QStringLiteral("schedule"));
        for (int i = 0; i < rel.recordCount(); ++i) {
            const QVTRecord r = rel.records(i);
            out << s.findByID64(r.asUInt64(QStringLiteral("ref_work_id"))).asString(QStringLiteral("name")) + QLatin1Char('>')
                       + s.findByID64(r.asUInt64(QStringLiteral("target_work_id"))).asString(QStringLiteral("name"))
                       + QLatin1Char(' ') + r.asString(QStringLiteral("connect_type")) + r.asString(QStringLiteral("delay"));
        }
        out.sort();
        return out;
    }
    // A parent whose own name is empty gives the same empty text as having no parent. Tests that
    // must tell the two apart look at parent_id or at the parent's unique_id.
    QString parentName(const QString &name)
    {
        return table(QStringLiteral("schedule")).findByID64(byName(name).asUInt64(QStringLiteral("parent_id"))).asString(QStringLiteral("name"));
    }
};

// Calls the static parser alone, without plan or bridge. A bare number counts as finish-to-start.
// The types are 1 for FS, 2 for SF, 3 for SS and 4 for FF; days in either language shrink to "D",
// while weeks keep the blank in "+3 WKS".
TEST_F(ProjectImportTest, PredecessorItems)
{
    struct Case { const char *item; const char *pred; int type; const char *lag; };
    const Case cases[] = {
        {"3", "3", 1, ""},
        {"3FS", "3", 1, ""},
        {"3SS+2 days", "3", 3, "+2D"},
        {"3SS+1 days", "3", 3, "+1D"},
        {"3FF+4h", "3", 4, "+4H"},
        {"3FF+0.5h", "3", 4, "+0.5H"},
        {"2SF-1 days", "2", 2, "-1D"},
        {"5FS+3个工作日", "5", 1, "+3D"},
        {"5FS+3 wks", "5", 1, "+3 WKS"},
    };
    for (const Case &c : cases) {
        // The results are declared anew for each case and type starts at 0, which is no valid link
        // type, so a value the parser failed to set cannot pass as one left from the case before.
        QString pred, lag, typeText;
        int type = 0;
        MSProjectImporter::parsePredecessorItem(QString::fromUtf8(c.item), pred, type, lag, typeText);
        EXPECT_EQ(pred, QString::fromLatin1(c.pred)) << c.item;
        EXPECT_EQ(type, c.type) << c.item;
        EXPECT_EQ(lag, QString::fromUtf8(c.lag)) << c.item;
    }
}

TEST_F(ProjectImportTest, OverwriteFromAnXmlPlan)
{
    // One row of the other schedule type, one construction task and a link between them: the
    // import must keep the first, remove the second and drop the link although one of its ends
    // stays.
    const QVTRecord production = appendRow(table(QStringLiteral("schedule")), {{"schedule_type", 1}, {"name", "生产"}});
    const QVTRecord old = task(QStringLiteral("旧"));
    appendRow(table(QStringLiteral("schedule_relation")), {{"ref_work_id", production.id64()}, {"target_work_id", old.id64()}, {"connect_type", 1}});
    auto imp = importer();
    // The last two arguments choose updating in place and keeping the stored actual dates. Both
    // are off here, so the construction schedule is replaced as a whole.
    ASSERT_TRUE(imp->readProject(write(QStringLiteral("plan.xml"), planXml()), 0, false, false));
    // The summary task is no row and the empty line is skipped: the row
    // numbers are the task IDs that the predecessor texts name.
    EXPECT_EQ(column(QStringLiteral("gantt_row")), (QStringList{"基础=1", "开挖=2", "垫层=3", "屋面=4", "验收=5"}));
    EXPECT_EQ(parentName(QStringLiteral("开挖")), QStringLiteral("基础"));
    EXPECT_EQ(parentName(QStringLiteral("垫层")), QStringLiteral("基础"));
    // A top-level task has a null parent_id; the summary task, being no row, does not become its
    // parent.
    EXPECT_TRUE(byName(QStringLiteral("屋面")).dataIsNull(QStringLiteral("parent_id")));
    // The file's type 0 (finish-to-finish) is stored as 4, while 1 and 3 keep their numbers. 9600
    // tenths of a minute are 960 minutes, at 480 a day "+2D"; 2400 are 240 minutes, "+4H".
    EXPECT_EQ(links(), (QStringList{"垫层>验收 4", "开挖>垫层 1+2D", "开挖>验收 3+4H"}));
    // The same links as text, with the predecessor's row number, the type in letters and the unit
    // in Project's spelling. Several are joined by commas in the order of the file, and a task
    // without predecessors has an empty text.
    EXPECT_EQ(column(QStringLiteral("pre_task")), (QStringList{"基础=", "开挖=", "垫层=2FS+2 days", "屋面=", "验收=3FF,2SS+4h"}));
    const QVTRecord base = byName(QStringLiteral("基础"));
    // The file's finish is midnight at the start of March 6. It is stored as the last second of
    // March 5, so that the task does not reach into a day on which no work is done.
    EXPECT_EQ(base.asString(QStringLiteral("end_date_plan")), QStringLiteral("2024-03-05T23:59:59"));
    EXPECT_EQ(base.asString(QStringLiteral("start_date_expect")), QStringLiteral("2024-03-01T08:00:00"));
    // 40 hours are 2400 minutes, divided by the file's 480 minutes a day.
    EXPECT_DOUBLE_EQ(base.asFloat(QStringLiteral("duration_plan")), 5.0);
    EXPECT_TRUE(base.asBoolean(QStringLiteral("is_critical_path")));
    EXPECT_EQ(base.asInteger(QStringLiteral("unique_id")), 10);
    EXPECT_EQ(base.asString(QStringLiteral("duration_unit")), QStringLiteral("d"));
    const QVTRecord dig = byName(QStringLiteral("开挖"));
    EXPECT_EQ(dig.asString(QStringLiteral("start_date_real")), QStringLiteral("2024-03-01T09:00:00"));
    // The midnight rule holds for actual dates as well: March 3 at 00:00 becomes the end of March
    // 2. The actual duration of 12 hours is 720 / 480 = 1.5 days.
    EXPECT_EQ(dig.asString(QStringLiteral("end_date_real")), QStringLiteral("2024-03-02T23:59:59"));
    EXPECT_DOUBLE_EQ(dig.asFloat(QStringLiteral("duration_real")), 1.5);
    // A task with both actual dates gets status 6, one with neither gets 1.
    EXPECT_EQ(dig.asInteger(QStringLiteral("schedule_status_dict_id")), 6);
    EXPECT_EQ(byName(QStringLiteral("垫层")).asInteger(QStringLiteral("schedule_status_dict_id")), 1);
    EXPECT_TRUE(byName(QStringLiteral("验收")).asBoolean(QStringLiteral("is_milestone")));
    // Overwriting leaves is_new empty on all rows; the mark is set by an update only.
    EXPECT_EQ(sorted(column(QStringLiteral("is_new"))), sorted({"基础=", "垫层=", "屋面=", "开挖=", "验收="}));
    // The top byte of the colour is its alpha, which must be opaque. With it at 0xFF the stored
    // integer is negative, hence the cast before the shift: a signed shift would carry the sign
    // along and never compare equal to 0xFF.
    EXPECT_EQ((unsigned(base.asInteger(QStringLiteral("simulation_color"))) >> 24), 0xFFu);
    // The other schedule's rows stay; every link went.
    EXPECT_FALSE(byName(QStringLiteral("生产")).isNull());
    EXPECT_TRUE(byName(QStringLiteral("旧")).isNull());
    EXPECT_EQ(imp->timeColumn, 0);
}

TEST_F(ProjectImportTest, UpdateKeepsIdsColoursAndRelations)
{
    {
        // The block ends this importer before the update, which therefore has to find its matches
        // from the stored rows.
        auto imp = importer();
        ASSERT_TRUE(imp->readProject(write(QStringLiteral("plan.xml"), planXml()), 0, false, false));
    }
    QVTRecord dig = byName(QStringLiteral("开挖"));
    const quint64 digId = dig.id64();
    const int colour = dig.asInteger(QStringLiteral("simulation_color"));
    const QVTRecord roof = byName(QStringLiteral("屋面"));
    // One dependent row on a task that stays and others on the task about to go, to show that
    // removal takes along exactly what belongs to the removed task.
    appendRow(table(QStringLiteral("schedule_edo")), {{"schedule_id", digId}, {"edo_id", 501}, {"floor_id", 1}});
    appendRow(table(QStringLiteral("schedule_edo")), {{"schedule_id", roof.id64()}, {"edo_id", 502}, {"floor_id", 1}});
    appendRow(table(QStringLiteral("no_model_bill")), {{"schedule_id", roof.id64()}});
    // These times differ from the file's 09:00 and midnight, so the checks below can tell kept
    // dates from imported ones.
    dig.setAsString(QStringLiteral("start_date_real"), QStringLiteral("2024-03-01T10:00:00"));
    dig.setAsString(QStringLiteral("end_date_real"), QStringLiteral("2024-03-02T12:00:00"));

    // Renamed, the roof gone, a new column under 基础; actual dates kept.
    auto imp = importer();
    ASSERT_TRUE(imp->readProject(write(QStringLiteral("plan2.xml"), planXml("开挖2", false, true)), 0, true, true));
    const QVTRecord dig2 = byName(QStringLiteral("开挖2"));
    ASSERT_FALSE(dig2.isNull());
    // The name has changed but UID 11 has not: rows are matched by unique_id, and the matched row
    // keeps its id and with it everything that refers to it.
    EXPECT_EQ(dig2.id64(), digId);
    EXPECT_EQ(dig2.asInteger(QStringLiteral("simulation_color")), colour);
    EXPECT_EQ(dig2.asString(QStringLiteral("start_date_real")), QStringLiteral("2024-03-01T10:00:00"));
    EXPECT_EQ(dig2.asString(QStringLiteral("end_date_real")), QStringLiteral("2024-03-02T12:00:00"));
    // 柱 is the one task whose UID was not stored before, so it alone is marked as new.
    EXPECT_EQ(sorted(column(QStringLiteral("is_new"))), sorted({"基础=", "垫层=", "开挖2=", "柱=1", "验收="}));
    EXPECT_EQ(parentName(QStringLiteral("柱")), QStringLiteral("基础"));
    EXPECT_EQ(parentName(QStringLiteral("开挖2")), QStringLiteral("基础"));
    EXPECT_TRUE(byName(QStringLiteral("屋面")).isNull());
    EXPECT_EQ(column(QStringLiteral("edo_id"), QStringLiteral("schedule_edo"), QString()).size(), 1);
    EXPECT_EQ(table(QStringLiteral("schedule_edo")).records(0).asUInt64(QStringLiteral("schedule_id")), digId);
    EXPECT_EQ(count(QStringLiteral("no_model_bill")), 0);
    // Links are written anew from the file, so they include the new column's and show the new name
    // of the renamed task.
    EXPECT_EQ(links(), (QStringList{"垫层>柱 3+4H", "垫层>验收 4", "开挖2>垫层 1+2D", "开挖2>验收 3+4H"}));
    // With the roof gone the numbers close up: 验收 has ID 5 in the file but takes row 4, and 柱 with
    // ID 6 takes row 5. Row numbers equal the IDs only where the IDs have no gaps.
    EXPECT_EQ(column(QStringLiteral("gantt_row")), (QStringList{"基础=1", "开挖2=2", "垫层=3", "验收=4", "柱=5"}));

    // Without keep-actual the file's actual dates come over.
    auto again = importer();
    ASSERT_TRUE(again->readProject(write(QStringLiteral("plan3.xml"), planXml("开挖2", false, true)), 0, true, false));
    EXPECT_EQ(byName(QStringLiteral("开挖2")).asString(QStringLiteral("start_date_real")), QStringLiteral("2024-03-01T09:00:00"));
    EXPECT_EQ(byName(QStringLiteral("开挖2")).id64(), digId);
}

// The engine fails while the new rows go in, after the old ones were removed
// and the matched ones rewritten: the whole write is undone.
TEST_F(ProjectImportTest, AnEngineErrorInTheWriteLeavesThePlanAsItWas)
{
    {
        auto imp = importer();
        ASSERT_TRUE(imp->readProject(write(QStringLiteral("plan.xml"), planXml()), 0, false, false));
    }
    const QVTRecord roof = byName(QStringLiteral("屋面"));
    // Dependents of the roof, which the update would remove with it; they must be back after the
    // failure.
    appendRow(table(QStringLiteral("schedule_edo")), {{"schedule_id", roof.id64()}, {"edo_id", 502}, {"floor_id", 1}});
    appendRow(table(QStringLiteral("no_model_bill")), {{"schedule_id", roof.id64()}});
    // Taken before the failing import and compared as whole lists afterwards, so a changed name,
    // row number or parent in any row shows up.
    const QStringList names = column(QStringLiteral("name"));
    const QStringList rows = column(QStringLiteral("gantt_row"));
    const QStringList parents = column(QStringLiteral("parent_id"));
    const QStringList before = links();

    QVTTable schedule = table(QStringLiteral("schedule"));
    // Throws as soon as a schedule row has been inserted. The plan below must therefore hold a
    // task that matches no stored row, here 柱; with matched rows alone the handler would have
    // nothing to react to.
    QVTAfterInsertRecordEventHandler failing(nullptr, [](void *, IQVTRecord *) {
        throw KRVException(QStringLiteral("engine failure"));
    });
    attachAfterInsertRecordEvent(schedule, failing.handle(), true, true);
    auto imp = importer();
    // The engine's exception has to reach the caller after the rollback. EXPECT rather than
    // ASSERT, so that the handler is detached even if nothing was thrown.
    EXPECT_THROW(imp->readProject(write(QStringLiteral("plan2.xml"), planXml("开挖2", false, true)), 0, true, true),
                 KRVException);
    detachAfterInsertRecordEvent(schedule, failing.handle(), true);

    EXPECT_EQ(column(QStringLiteral("name")), names);
    EXPECT_EQ(column(QStringLiteral("gantt_row")), rows);
    EXPECT_EQ(column(QStringLiteral("parent_id")), parents);
    EXPECT_TRUE(byName(QStringLiteral("开挖2")).isNull());
    EXPECT_EQ(byName(QStringLiteral("屋面")).id64(), roof.id64());
    EXPECT_EQ(links(), before);
    EXPECT_EQ(count(QStringLiteral("schedule_edo")), 1);
    EXPECT_EQ(count(QStringLiteral("no_model_bill")), 1);
    // A transaction left open would pass the checks above and still swallow the next write.
    EXPECT_FALSE(model().inTransaction());
}

TEST_F(ProjectImportTest, UpdateWithoutAnyMatchMarksEveryRowNew)
{
    // 999 is none of the plan's UIDs, so the update finds no counterpart, removes the row and
    // inserts all five tasks. The result differs from an overwrite in that each row is marked as
    // new.
    task(QStringLiteral("stray"), {{"unique_id", 999}});
    auto imp = importer();
    ASSERT_TRUE(imp->readProject(write(QStringLiteral("plan.xml"), planXml()), 0, true, false));
    EXPECT_TRUE(byName(QStringLiteral("stray")).isNull());
    EXPECT_EQ(sorted(column(QStringLiteral("is_new"))), sorted({"基础=1", "垫层=1", "屋面=1", "开挖=1", "验收=1"}));
}

TEST_F(ProjectImportTest, BridgeFailuresChangeNothing)
{
    // This row has to survive every case, which shows that the old schedule is not touched before
    // the bridge has delivered a plan.
    task(QStringLiteral("kept"));
    struct Case { const char *name; QByteArray content; const char *message; bool noBridge; };
    // In turn: a binary file that needs Project itself, an XML text that breaks off inside a task,
    // and a sound plan read through a folder without the bridge library. The last two end in the
    // same general message.
    const Case cases[] = {
        {"binary.mpp", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(64, '\0'), "没有安装Project！", false},
        {"cut.xml", "<Project xmlns=\"http://schemas.microsoft.com/project\"><Tasks><Task>", "未知错误，请查看任务管理器确保project进程被结束！", false},
        {"plan.xml", planXml(), "未知错误，请查看任务管理器确保project进程被结束！", true},
    };
    for (const Case &c : cases) {
        MSProjectImporter imp(c.noBridge ? m_dir.file(QStringLiteral("nobridge")) : programFolder());
        imp.setModel(model());
        imp.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
        // Made anew for each case, so texts holds the messages of this import alone and the
        // comparison also catches a second message.
        ModalAnswers answers;
        EXPECT_FALSE(imp.readProject(write(QString::fromLatin1(c.name), c.content), 0, false, false)) << c.name;
        EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8(c.message)}) << c.name;
        EXPECT_EQ(column(QStringLiteral("name")), QStringList{"kept=kept"});
    }
}

TEST_F(ProjectImportTest, StandInBridgeNullTextsAndNegativeIds)
{
    // QFile::copy does not replace an existing file, so the bridge that SetUp installed has to go
    // first. The swap is done before the importer is made.
    QFile::remove(programFolder() + MSProjectLibrary::fileName());
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_FAKE_BRIDGE_FILE), programFolder() + MSProjectLibrary::fileName()));
    auto imp = importer();
    // Each of the bridge's failure codes must end in a single message and a false result.
    for (int code = 1; code <= 3; ++code) {
        ModalAnswers answers;
        EXPECT_FALSE(imp->readProject(QStringLiteral("plan.code%1").arg(code), 0, false, false));
        ASSERT_EQ(answers.texts.size(), 1);
    }
    ASSERT_TRUE(imp->readProject(QStringLiteral("plan.nulltexts"), 0, false, false));
    // A task whose name comes back as null still becomes a row, with an empty name, and takes its
    // number in the sequence.
    EXPECT_EQ(column(QStringLiteral("gantt_row")), (QStringList{"=1", "child=2"}));
    EXPECT_EQ(parentName(QStringLiteral("child")), QString());
    // The empty parent name above would also fit a task without a parent; the unique_id proves
    // that the nameless row is the parent.
    EXPECT_EQ(table(QStringLiteral("schedule")).findByID64(byName(QStringLiteral("child")).asUInt64(QStringLiteral("parent_id")))
                  .asInteger(QStringLiteral("unique_id")),
              5);
    EXPECT_EQ(count(QStringLiteral("schedule_relation")), 1);
    // A plan of no tasks empties the construction schedule and every link.
    ASSERT_TRUE(imp->readProject(QStringLiteral("plan.empty"), 0, false, false));
    EXPECT_EQ(count(QStringLiteral("schedule"), QStringLiteral("schedule_type=0")), 0);
    EXPECT_EQ(count(QStringLiteral("schedule_relation")), 0);
    // No editor: the read-back reports the code.
    ModalAnswers answers;
    EXPECT_FALSE(imp->syncWithSource());
    EXPECT_EQ(answers.texts.size(), 1);
}

// An update is offered only when tasks exist and the stored name is that of a project file,
// whatever the case of its extension. With a stored .xpet name the user is asked a question first,
// and the update stays unavailable.
TEST_F(ProjectImportTest, OptionsFollowTheSource)
{
    struct Case { const char *stored; bool hasTasks; bool updatePossible; bool asked; };
    const Case cases[] = {
        {"", true, false, false},
        {"old.mpp", false, false, false},
        {"old.mpp", true, true, false},
        {"old.XML", true, true, false},
        {"old.xpet", true, false, true},
    };
    const QString path = write(QStringLiteral("plan.xml"), planXml());
    for (const Case &c : cases) {
        table(QStringLiteral("schedule")).clear();
        if (c.hasTasks)
            task(QStringLiteral("existing"));
        setStoredFileName(QString::fromLatin1(c.stored));
        auto imp = importer();
        ModalAnswers answers;
        // Answers are used up in order, and the question comes before the options dialog, so the
        // yes has to be queued ahead of the dialog's handler.
        if (c.asked)
            answers.yes();
        bool seen = false;
        // The handler runs while import() is waiting in the dialog. A failed ASSERT in it leaves
        // only the lambda, not the test.
        answers.push([&](QWidget *w) {
            auto *dlg = qobject_cast<ChooseTimeColumnDlg *>(w);
            ASSERT_NE(dlg, nullptr);
            seen = true;
            EXPECT_TRUE(dlg->m_overwrite->isChecked());
            // Keeping actual dates makes sense for an update alone, so the box is disabled while
            // overwriting is chosen.
            EXPECT_FALSE(dlg->m_keepActual->isEnabled());
            EXPECT_EQ(dlg->m_update->isEnabled(), c.updatePossible) << c.stored;
            dlg->reject();
        });
        EXPECT_FALSE(imp->import(path));
        // Without this check a dialog that never opened would leave the expectations in the
        // handler unrun and the case would still pass.
        EXPECT_TRUE(seen) << c.stored;
        EXPECT_EQ(answers.texts.size(), c.asked ? 1 : 0) << c.stored;
    }
    // No to the question reads nothing; an empty path does nothing.
    auto imp = importer();
    // Builds on what the last case left behind, a stored .xpet name and one existing task, which
    // is why the question appears again.
    ModalAnswers answers;
    answers.no();
    EXPECT_FALSE(imp->import(path));
    EXPECT_EQ(column(QStringLiteral("name")), QStringList{"existing=existing"});
    EXPECT_FALSE(imp->import(QString()));
}

TEST_F(ProjectImportTest, UpdateImportSignalsARefreshAndStoresTheName)
{
    setStoredFileName(QStringLiteral("old.mpp"));
    // 11 is the UID of 开挖, so the update takes this row over and renames it; that is why
    // "existing" is gone at the end.
    task(QStringLiteral("existing"), {{"unique_id", 11}});
    // The missing file comes first, while the old name is still stored, to show that a failed
    // import does not change it.
    for (const char *file : {"missing.xml", "plan.xml"}) {
        const QString path = QLatin1String(file) == QLatin1String("plan.xml") ? write(QStringLiteral("plan.xml"), planXml())
                                                                            : m_dir.file(QStringLiteral("missing.xml"));
        auto imp = importer();
        // The spy is set up before import(), since it records only signals sent after its
        // creation. One refresh is expected from the failed import as well as from the successful
        // one.
        QSignalSpy refresh(imp.get(), &MSProjectImporter::signalRefreshSchedule);
        ModalAnswers answers;
        answers.push([](QWidget *w) {
            auto *dlg = qobject_cast<ChooseTimeColumnDlg *>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->m_update->setChecked(true);
            dlg->accept();
        });
        const bool ok = imp->import(path);
        EXPECT_EQ(ok, QLatin1String(file) == QLatin1String("plan.xml"));
        EXPECT_EQ(refresh.count(), 1);
        // What is stored is the bare file name without its folder, and only after success.
        EXPECT_EQ(storedFileName(), ok ? QStringLiteral("plan.xml") : QStringLiteral("old.mpp"));
    }
    EXPECT_FALSE(byName(QStringLiteral("开挖")).isNull());
    EXPECT_TRUE(byName(QStringLiteral("existing")).isNull());
}

TEST_F(ProjectImportTest, WriteBackNeedsTheProjectEditor)
{
    auto imp = importer();
    ModalAnswers answers;
    // Holds where Microsoft Project cannot be started: the call then reports that in one message
    // and returns false.
    EXPECT_FALSE(imp->writeBackActualDates());
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("MicroSoft Project启动失败！")});
}

TEST_F(ProjectImportTest, DerivedPlanLinksAreForgottenWithTheOldLinks)
{
    // The import empties every link, derived production-plan links included.
    ProductionPlanDeriver::instance()->markLinksDerived(42);
    // The two marks are kept apart: the import clears the one for links, whose rows it has
    // deleted, and leaves the one for relations.
    ProductionPlanDeriver::instance()->markRelationsDerived(42);
    auto imp = importer();
    ASSERT_TRUE(imp->readProject(write(QStringLiteral("plan.xml"), planXml()), 0, false, false));
    EXPECT_FALSE(ProductionPlanDeriver::instance()->linksDerived(42));
    EXPECT_TRUE(ProductionPlanDeriver::instance()->relationsDerived(42));
}

namespace {

// The minutes per day are passed as text, so that a plan can carry values such as "inf" that no
// number formatting would yield.
QByteArray hostilePlan(const QByteArray &minutesPerDay, const QByteArray &tasks)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Project xmlns="http://schemas.microsoft.com/project"><MinutesPerDay>)" + minutesPerDay + "</MinutesPerDay><Tasks>"
           + tasks + "</Tasks></Project>";
}

// Leaves out OutlineLevel, so the outline number alone places the task in the tree. Whatever is
// passed in more lands inside the task after its dates, for instance a duration or links.
QByteArray planTask(int uid, int id, const char *name, const char *outline, const QByteArray &more = QByteArray())
{
    return "<Task><UID>" + QByteArray::number(uid) + "</UID><ID>" + QByteArray::number(id) + "</ID><Name>" + name
           + "</Name><OutlineNumber>" + outline + "</OutlineNumber><Start>2024-03-01T08:00:00</Start>"
             "<Finish>2024-03-02T17:00:00</Finish>" + more + "</Task>";
}

} // namespace

TEST_F(ProjectImportTest, HostilePlansAreRefusedNamingTheTask)
{
    task(QStringLiteral("kept"));
    const QByteArray day = "<Duration>PT8H0M0S</Duration>";
    // Ends inside LinkLag on purpose: each case appends its own lag and closes both elements.
    const QByteArray link = "<PredecessorLink><PredecessorUID>10</PredecessorUID><Type>1</Type><LinkLag>";
    struct Case { const char *name; QByteArray plan; const char *message; };
    // The first case gives both tasks ID 5, so the parent of 1.1 is found to be the task itself.
    // Sixty nines of hours are about 1e60, at 8 hours a day 1.25e+59 days. A lag of 9e18 tenths of
    // a minute is 9e17 minutes, or 1.875e15 days. The last case leaves out the durations, so that
    // the odd day length is met in the lag and not in a duration.
    const Case cases[] = {
        {"a repeated id under itself", hostilePlan("480", planTask(10, 5, "甲", "1") + planTask(11, 5, "乙", "1.1")),
         "任务“乙”是它自己的上级任务（计划的层级有循环），计划未导入！"},
        {"a day of no time", hostilePlan("1e-300", planTask(10, 1, "甲", "1", day)), "任务“甲”的工期“nan”不是合理的数值，计划未导入！"},
        {"an endless day", hostilePlan("inf", planTask(10, 1, "甲", "1", day)), "任务“甲”的工期“nan”不是合理的数值，计划未导入！"},
        {"a duration past any plan", hostilePlan("480", planTask(10, 1, "甲", "1", "<Duration>PT" + QByteArray(60, '9') + "H</Duration>")),
         "任务“甲”的工期“1.25e+59”不是合理的数值，计划未导入！"},
        {"a lag past any plan",
         hostilePlan("480", planTask(10, 1, "甲", "1", day) + planTask(11, 2, "乙", "2", day + link + "9000000000000000000</LinkLag></PredecessorLink>")),
         "任务“乙”的前置任务间隔“+1.875E+15D”不是合理的数值，计划未导入！"},
        {"a lag of no time",
         hostilePlan("0.5", planTask(10, 1, "甲", "1") + planTask(11, 2, "乙", "2", link + "4800</LinkLag></PredecessorLink>")),
         "任务“乙”的前置任务间隔“+NAND”不是合理的数值，计划未导入！"},
    };
    for (const Case &c : cases) {
        auto imp = importer();
        ModalAnswers answers;
        EXPECT_FALSE(imp->readProject(write(QStringLiteral("hostile.xml"), c.plan), 0, false, false)) << c.name;
        // Compares the whole text, so both the task named and the value quoted have to be right,
        // and one message has to be all there is.
        EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8(c.message)}) << c.name;
        EXPECT_EQ(column(QStringLiteral("name")), QStringList{"kept=kept"}) << c.name;
    }
}

TEST_F(ProjectImportTest, RepeatedLinksMakeOneRelationEach)
{
    QByteArray links;
    for (int i = 0; i < 50; ++i)
        links += "<PredecessorLink><PredecessorUID>10</PredecessorUID><Type>1</Type></PredecessorLink>";
    // Same two tasks but another type and a lag of 480 minutes, one day: it is a link of its own
    // and must not be dropped with the repeats.
    links += "<PredecessorLink><PredecessorUID>10</PredecessorUID><Type>3</Type><LinkLag>4800</LinkLag><LagFormat>7</LagFormat></PredecessorLink>";
    const QByteArray plan = hostilePlan("480", planTask(10, 1, "甲", "1") + planTask(11, 2, "乙", "2", links));
    auto imp = importer();
    ASSERT_TRUE(imp->readProject(write(QStringLiteral("links.xml"), plan), 0, false, false));
    // The local byte array hides the fixture's method of the same name, hence this->. Of 51 links
    // two relations remain, one for each distinct type and lag.
    EXPECT_EQ(this->links(), (QStringList{"甲>乙 1", "甲>乙 3+1D"}));
}
