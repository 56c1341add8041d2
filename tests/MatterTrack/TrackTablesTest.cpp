// The tracking tables of the template: procedures of an item, free names,
// member lookups, the cascade of a plan's removal and the data upgrade.
#include "ProjectFixture.h"

#include <TrackTables.h>
#include <TrackingData.h>

#include <MirelProject.h>
#include <ModelFiles.h>
#include <ProjectUpgrade.h>
#include <QFileInfo>
#include <QSet>
#include <QVT.h>
#include <QVTFilterText.h>
#include <QVTRecordList.h>

// gtest builds a new fixture object for each test, so the ids kept in data and the project opened
// in SetUp are not shared between tests. Most tests first write rows through data, then run a
// TrackTables lookup or a removal and compare what the tables hold. The ids in data are meaningful
// only after the rows they name have been added.
class TrackTablesTest : public ProjectFixture
{
protected:
    // The base set-up runs before createAndOpen, and both run before the body of each test, so a
    // test body can rely on an open project.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("track"));
    }
    // The table is looked up through project() on each call and no handle is kept. The upgrade
    // test depends on this, since it closes the project and opens it again. An absent table comes
    // back as a null table.
    QVTTable table(const QString &name) { return project()->table(name); }
    // With the default empty filter this counts all rows of the table.
    int count(const QString &name, const QString &filter = QString())
    {
        return table(name).createRecordList(filter).count();
    }
    // A set ignores row order and folds equal names into one, so it shows which names match but
    // not how many rows; count() serves for that.
    QSet<QString> names(const QString &tableName, const QString &filter)
    {
        QSet<QString> out;
        const QVTRecordList list = table(tableName).createRecordList(filter);
        for (int i = 0; i < list.count(); ++i)
            out.insert(list.records(i).asString(QStringLiteral("name")));
        return out;
    }
    testsupport::TrackingData data;
};

TEST_F(TrackTablesTest, TheTemplateHoldsEveryTrackingTable)
{
    const char *tables[] = {"matter_track", "matter_track_detail", "matter_track_detail_edo", "matter_track_detail_procedure",
                            "matter_track_detail_expand_data", "matter_track_expand_column", "matter_track_dwg",
                            "craft_library", "craft_report", "craft_report_prop", "craft_report_prop_value",
                            "project_member", "control_point", "control_point_item", "craft_control_point_relation",
                            "matter_track_control_point", "matter_track_control_point_item_value", "element_type_property"};
    // EXPECT lets the loop go on, so one run reports each missing table by its name.
    for (const char *name : tables)
        EXPECT_FALSE(table(QLatin1String(name)).isNull()) << name;
    struct Field { const char *table, *field; };
    // Each entry spells out Field because a range-for over a braced list can't deduce the type
    // from bare inner braces.
    for (const Field &f : {Field{"craft_library", "finish_color"}, Field{"craft_library", "responsible_ids"},
                           Field{"craft_library", "craft_type"}, Field{"matter_track", "relate_type"},
                           Field{"matter_track", "is_checked"}, Field{"matter_track", "craft_id"},
                           Field{"craft_report", "change_version"}, Field{"matter_track_dwg", "file_name"},
                           Field{"matter_track_detail_edo", "pxm_key"}, Field{"matter_track_expand_column", "craft_id"}})
        EXPECT_FALSE(table(QLatin1String(f.table)).tableSchema().fieldSchemas().find(QLatin1String(f.field)).isNull()) << f.table << "." << f.field;
}

TEST_F(TrackTablesTest, ProceduresOfAnItemAreUnderItOrUnderItsStages)
{
    // This has to come first: it creates the rows and sets itemId, otherItemId and stageId, which
    // the filters below use.
    data.buildStandardSet();
    // 放样 lies directly under the item, while 钻孔 and 灌注 lie under its stage, so the filter has to
    // reach two levels. The parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(names(QStringLiteral("craft_library"), TrackTables::procedureFilter(data.itemId)),
              (QSet<QString>{QStringLiteral("放样"), QStringLiteral("钻孔"), QStringLiteral("灌注")}));
    EXPECT_EQ(names(QStringLiteral("craft_library"), TrackTables::procedureFilter(data.otherItemId)),
              QSet<QString>{QStringLiteral("验收")});
    // The stage itself is not listed, only what lies below it.
    EXPECT_EQ(names(QStringLiteral("craft_library"), TrackTables::procedureFilter(data.stageId)),
              (QSet<QString>{QStringLiteral("钻孔"), QStringLiteral("灌注")}));
}

TEST_F(TrackTablesTest, FreeNamesTakeTheSmallestMissingNumber)
{
    const QString p = QStringLiteral("跟踪计划");
    struct Case { QStringList names; int first; QString expected; };
    // The search starts at the given first number and takes the first one not in use: with 1 and 3
    // taken it gives 2, and with 2 and 3 taken from a start of 2 it gives 4. A suffix such as 01,
    // +1 or x does not occupy a number, so 1 is still free beside them.
    const Case cases[] = {
        {{}, 1, p + "1"},
        {{p + "1", p + "3"}, 1, p + "2"},
        {{p + "1", p + "2"}, 1, p + "3"},
        {{p + "2"}, 1, p + "1"},
        {{p + "01", p + "+1", p + "x"}, 1, p + "1"},
        {{p + "2", p + "3"}, 2, p + "4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackTables::nextFreeName(c.names, p, c.first), c.expected) << c.names.join(',').toStdString();

    // The same gap as in the second case above, but now the names are read from stored plans.
    data.addPlan(p + "1", 0);
    data.addPlan(p + "3", 0);
    EXPECT_EQ(TrackTables::nextPlanName(), p + "2");
}

TEST_F(TrackTablesTest, ExpandColumnNamesStartAtOneThenFillFromTwo)
{
    const QString n = QStringLiteral("名称");
    struct Case { QStringList existing; QString expected; };
    const Case cases[] = {
        {{}, n + "1"},
        {{n + "1"}, n + "2"},
        {{n + "1", n + "2"}, n + "3"},
        {{n + "2"}, n + "1"},
        {{n + "1", n + "3"}, n + "2"},
    };
    for (const Case &c : cases) {
        // Rows stay in the table from one case to the next, so each case gets an item of its own;
        // otherwise the columns of earlier cases would take up numbers.
        const quint64 item = data.addCraft(QStringLiteral("item"), QStringLiteral("TrackItem")).id64();
        for (const QString &name : c.existing)
            data.addExpandColumn(item, name, 1);
        // Another item's columns do not count.
        data.addExpandColumn(0, n + "1", 1);
        EXPECT_EQ(TrackTables::nextExpandColumnName(item), c.expected) << c.existing.join(',').toStdString();
    }
}

TEST_F(TrackTablesTest, MembersAreFoundByEitherSpellingAndByValue)
{
    data.addMember(QStringLiteral("张三"), QStringLiteral("u1"));
    data.addMember(QStringLiteral("O'Brien"), QStringLiteral("x' or '1'='1"));
    const QVTTable members = table(QStringLiteral("project_member"));
    // The two-argument arg() replaces both places in one pass, which leaves a literal %1 where the
    // field name goes. The filter can then be completed twice, with Name and with name.
    const QString filter = QStringLiteral("%1 = %2").arg("%1", QVTFilterText::quote(QStringLiteral("O'Brien")));
    EXPECT_EQ(members.createRecordList(filter.arg("Name")).count(), 1);
    EXPECT_EQ(members.createRecordList(filter.arg("name")).count(), 1);
    EXPECT_EQ(members.locate(QStringLiteral("Name"), QStringLiteral("张三")).id64(),
              members.locate(QStringLiteral("name"), QStringLiteral("张三")).id64());

    // An id is matched as one whole value even when it contains quotes or words of the filter
    // language: the stored one finds its member, while a similar text that no member has, or a
    // null id, gives a null record.
    EXPECT_EQ(TrackTables::memberByCloudId(QStringLiteral("u1")).asString(QStringLiteral("name")), QStringLiteral("张三"));
    EXPECT_EQ(TrackTables::memberByCloudId(QStringLiteral("x' or '1'='1")).asString(QStringLiteral("name")),
              QStringLiteral("O'Brien"));
    EXPECT_TRUE(TrackTables::memberByCloudId(QStringLiteral("' or ''='")).isNull());
    EXPECT_TRUE(TrackTables::memberByCloudId(QString()).isNull());
}

TEST_F(TrackTablesTest, RemovingAPlanTakesItsDependentRowsEachWithItsChangeLogRow)
{
    data.buildStandardSet();
    // A second plan whose rows stay.
    const quint64 keep = data.addPlan(QStringLiteral("跟踪计划2"), data.itemId, 2).id64();
    // One row in each dependent table hangs on the second plan, so a removal that took too much
    // would show as a left count of 0.
    const quint64 kept = data.addComponent(keep, QStringLiteral("留")).id64();
    data.addElement(kept, 7);
    data.addProcedureRow(kept, data.procedureIds[0]);
    data.addExpandValue(kept, data.columnIds[0], QStringLiteral("2024-01-01"));
    data.addDrawing(keep, 1, QStringLiteral("2.dwg"));

    QVTTable changeLog = table(QStringLiteral("change_log"));
    // Adding the rows above may have been logged too; the log is emptied so that the counts below
    // come from the removal alone.
    project()->mainModel().batchRemoveRecord(changeLog.createRecordList(QString()));

    const QVTRecord plan = table(QStringLiteral("matter_track")).findByID64(data.planId);
    ASSERT_FALSE(plan.isNull());
    // Only the plan's own row goes into the list. The dependent rows are not named here, so their
    // disappearance shows that the model cascades.
    QVTRecordList list = table(QStringLiteral("matter_track")).createRecordList(
        QStringLiteral("id = %1").arg(QVTFilterText::number(data.planId)));
    project()->mainModel().batchRemoveRecord(list);

    struct Dependent { const char *table; int removed; int left; };
    // Before the removal each table holds removed plus left rows: 2 + 1 details, 6 + 1 procedure
    // rows. The procedure rows hang on a detail and not on the plan, so the cascade has to pass
    // through more than one level.
    for (const Dependent &d : {Dependent{"matter_track_detail", 2, 1}, Dependent{"matter_track_dwg", 1, 1},
                               Dependent{"matter_track_detail_edo", 2, 1}, Dependent{"matter_track_detail_procedure", 6, 1},
                               Dependent{"matter_track_detail_expand_data", 6, 1}}) {
        SCOPED_TRACE(d.table);
        EXPECT_EQ(count(QLatin1String(d.table)), d.left);
        EXPECT_EQ(count(QStringLiteral("change_log"), QStringLiteral("(name = %1) and (action = 3)")
                                                          .arg(QVTFilterText::quote(QLatin1String(d.table)))),
                  d.removed);
    }
    EXPECT_EQ(count(QStringLiteral("change_log"), QStringLiteral("(name = 'matter_track') and (action = 3)")), 1);
    // The craft tree and the columns are no detail of a plan.
    EXPECT_EQ(count(QStringLiteral("matter_track_expand_column")), 3);
    EXPECT_EQ(count(QStringLiteral("craft_library"), TrackTables::procedureFilter(data.itemId)), 3);
}

TEST_F(TrackTablesTest, RemovingAReportPropertyTakesItsValueRows)
{
    data.buildStandardSet();
    // Without a value row to begin with, the zero expected below would prove nothing.
    ASSERT_EQ(count(QStringLiteral("craft_report_prop_value")), 1);
    // The rows removed are the reports themselves, so the cascade runs in two steps, from report
    // to property and from property to value. The element_type_property row is outside that chain
    // and stays.
    project()->mainModel().batchRemoveRecord(table(QStringLiteral("craft_report")).createRecordList(QString()));
    EXPECT_EQ(count(QStringLiteral("craft_report_prop")), 0);
    EXPECT_EQ(count(QStringLiteral("craft_report_prop_value")), 0);
    EXPECT_EQ(count(QStringLiteral("element_type_property")), 1);
}

TEST_F(TrackTablesTest, TheUpgradeAddsTheTablesAndFieldsToOlderProjects)
{
    // The path is read while the project is still open, as it is needed afterwards to find the
    // template file and to reopen the project.
    const QString descriptor = project()->filePath();
    ASSERT_TRUE(project()->close());
    const QString main = QFileInfo(descriptor).absolutePath() + QStringLiteral("/MirelProjectTemplate.qvt");
    {
        // The file is edited directly while the project is closed. The model and its handles live
        // only in this block and are gone before the project is opened again.
        QVTModel m = loadTableModel(main);
        QVTTables tables = m.findDatabase(QStringLiteral("DB")).tables();
        m.findTable(QStringLiteral("DB"), QStringLiteral("mirel_project")).records(0).setAsString(QStringLiteral("version"), QStringLiteral("1047"));
        // The tables and the field are removed between the two setMode calls, and the file is
        // saved only after the second; the version value is written before the first.
        m.setMode(0);
        for (const char *name : {"matter_track_detail_procedure", "craft_report_prop", "craft_report_prop_value",
                                 "control_point", "control_point_item", "craft_control_point_relation",
                                 "matter_track_control_point", "matter_track_control_point_item_value", "element_type_property"})
            tables.remove(tables.find(QLatin1String(name)));
        QVTFieldSchemas crafts = m.findTable(QStringLiteral("DB"), QStringLiteral("craft_library")).tableSchema().fieldSchemas();
        crafts.remove(crafts.find(QStringLiteral("finish_color")));
        m.setMode(2);
        ASSERT_TRUE(saveModelFiles({ModelFile{m, main}}));
    }
    ASSERT_TRUE(MirelProject::openLocal(descriptor));
    // Confirms that the reopened project really lacks the table; otherwise the checks after the
    // upgrade could pass without it having done anything.
    ASSERT_TRUE(table(QStringLiteral("craft_report_prop")).isNull());
    ASSERT_TRUE(ProjectUpgrade::instance()->upgrade()) << ProjectUpgrade::instance()->errorText().toStdString();
    EXPECT_FALSE(table(QStringLiteral("craft_report_prop")).isNull());
    EXPECT_FALSE(table(QStringLiteral("matter_track_detail_procedure")).isNull());
    EXPECT_FALSE(table(QStringLiteral("craft_library")).tableSchema().fieldSchemas().find(QStringLiteral("finish_color")).isNull());
    // The cascade holds in the upgraded project too.
    data.buildStandardSet();
    project()->mainModel().batchRemoveRecord(table(QStringLiteral("matter_track")).createRecordList(QString()));
    // This table was removed above and came back through the upgrade, so an empty result shows
    // that its link to the details was restored along with its fields.
    EXPECT_EQ(count(QStringLiteral("matter_track_detail_procedure")), 0);
}
