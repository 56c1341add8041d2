// The data model of craft reports: tables and captions from the craft tree,
// creating and deleting reports with their files, and the rows filled from
// the tracking tables; without widgets.
#include "CraftReportFixture.h"

#include <JKQMetaData.h>
#include <QVTDates.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Name of a procedure's column in the row tables: craft id 12 and "tracker" give "_12_tracker".
QString field(quint64 id, const char *suffix)
{
    return QStringLiteral("_%1_%2").arg(id).arg(QLatin1String(suffix));
}

// Name of a column that belongs to a single record, such as an expand column, a report property or
// a control item: id 12 gives "_12".
QString idField(quint64 id)
{
    return QStringLiteral("_%1").arg(id);
}

using testsupport::fieldNames;

// Returns a marker for an absent field, so that a missing column and a column with an empty
// caption fail differently.
QString caption(const QVTTable &t, const QString &name)
{
    const QVTFieldSchema f = t.tableSchema().fieldSchemas().find(name);
    return f.isNull() ? QStringLiteral("<missing>") : f.displayName();
}

// Keeps the order of the tables in the model, so the comparisons also fix the order in which the
// tables are created.
QStringList tableNames(const QVTModel &m)
{
    QStringList names;
    const QVTTables tables = m.databases(0).tables();
    for (int i = 0; i < tables.count(); ++i)
        names.append(tables.items(i).name());
    return names;
}

} // namespace

// ---------------------------------------------------------------------------
// Structure

TEST_F(CraftReportTest, RowTablesFollowTheCraftTreePropertiesAndControlItems)
{
    // The item holds one procedure directly and another inside a stage, which covers both depths
    // at which procedures are found.
    const quint64 item = data.addCraft("item", "TrackItem").id64();
    const quint64 direct = data.addCraft("p1", "Procedure", item, 1).id64();
    const quint64 stage = data.addCraft("s", "Stage", item, 2).id64();
    const quint64 inStage = data.addCraft("p2", "Procedure", stage, 1).id64();
    // A craft of this type adds no columns, although it lies directly under the item.
    data.addCraft("note", "Remark", item, 3);
    const quint64 column = data.addExpandColumn(item, "col", 1).id64();
    const QVTRecord point = data.addControlPoint("深度检查", inStage);
    const quint64 depth = data.addControlPointItem(point.id64(), "深度").id64();
    const QVTRecord report = data.addReport(item, "r");
    const quint64 prop = data.addReportProperty(report.id64(), "长度").id64();

    CraftReportDataMgr mgr;
    // Before a load the model holds just this table. Loading replaces it, as the next list of
    // tables shows.
    EXPECT_EQ(tableNames(mgr.model()), QStringList{"craft_report"});
    mgr.loadReportStructure(report);
    // The control tables carry the id of the control point in their names, not that of the
    // procedure it is attached to.
    const QString x = QString::number(point.id64());
    EXPECT_EQ(tableNames(mgr.model()),
              (QStringList{"CraftReport", "CraftReportOneItem", "ctrlPoint_" + x, "ctrlItemArray_" + x,
                           "ctrlItemValue_" + x, "ctrlItem_" + x}));
    EXPECT_EQ(mgr.model().mode(), 2);

    // The column order is part of the contract: fixed columns, expand columns, four columns per
    // procedure in tree order, report properties, and control items last.
    QStringList expected = {"CraftReportID", "MatterTrackDetailID", "Code", "Name", "Floor", "Segment", idField(column)};
    for (quint64 p : {direct, inStage})
        expected << field(p, "tracker") << field(p, "plan_end_date") << field(p, "real_end_date") << field(p, "real_start_date");
    expected << idField(prop) << idField(depth);
    // Both row tables share one structure, so a chosen component can be shown with the same
    // columns as the full list.
    for (const char *name : {"CraftReport", "CraftReportOneItem"}) {
        SCOPED_TRACE(name);
        const QVTTable t = mgr.table(QLatin1String(name));
        EXPECT_EQ(fieldNames(t), expected);
        EXPECT_TRUE(t.displayName().isEmpty() || t.displayName() == t.name());
    }

    struct Case
    {
        QString name;
        int type, kind;
        QString caption;
    };
    // Captions are built from the path in the craft tree: the item gives "_item", the stage
    // "_item_s" and its procedure "_item_s_p2", followed by the column's own title. A report
    // property does not belong to a craft, so its caption is just "_" and its name.
    // MatterTrackDetailID is a plain data field here, not a foreign key.
    const QList<Case> cases = {
        {"CraftReportID", qdtInteger, qfkPrimaryKey, "工艺报表ID"},
        {"MatterTrackDetailID", qdtUInt64, qfkData, "跟踪明细ID"},
        {"Code", qdtString, qfkData, "跟踪编号"},
        {"Name", qdtString, qfkData, "跟踪名称"},
        {"Floor", qdtString, qfkData, "楼层"},
        {"Segment", qdtString, qfkData, "流水段"},
        {idField(column), qdtMemo, qfkData, "_item_col"},
        {field(direct, "tracker"), qdtString, qfkData, "_item_p1_跟踪人"},
        {field(inStage, "plan_end_date"), qdtDateTime, qfkData, "_item_s_p2_计划完成时间"},
        {field(inStage, "real_end_date"), qdtDateTime, qfkData, "_item_s_p2_实际完成时间"},
        {field(inStage, "real_start_date"), qdtDateTime, qfkData, "_item_s_p2_实际开始时间"},
        {idField(prop), qdtString, qfkData, "_长度"},
        {idField(depth), qdtString, qfkData, "_item_s_p2_深度"},
    };
    const QVTFieldSchemas fields = mgr.table("CraftReport").tableSchema().fieldSchemas();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QVTFieldSchema f = fields.find(c.name);
        ASSERT_FALSE(f.isNull());
        EXPECT_EQ(f.dataType(), c.type);
        EXPECT_EQ(f.fieldKind(), c.kind);
        EXPECT_EQ(f.displayName(), c.caption);
    }

    // A second load replaces every table.
    const QVTRecord bare = data.addReport(data.addCraft("bare", "TrackItem").id64(), "b");
    mgr.loadReportStructure(bare);
    EXPECT_EQ(tableNames(mgr.model()), (QStringList{"CraftReport", "CraftReportOneItem"}));
    EXPECT_EQ(fieldNames(mgr.table("CraftReport")),
              (QStringList{"CraftReportID", "MatterTrackDetailID", "Code", "Name", "Floor", "Segment"}));
}

// The item is made a child of its own stage, so a walk down from the item meets it again. The
// procedure's four columns must still appear once, and the load must end.
TEST_F(CraftReportTest, ACraftTreeThatComesBackToItsItemIsWalkedOnce)
{
    QVTRecord item = data.addCraft("item", "TrackItem");
    const QVTRecord stage = data.addCraft("s", "Stage", item.id64(), 1);
    const quint64 inStage = data.addCraft("p", "Procedure", stage.id64(), 1).id64();
    item.setAsUInt64(QStringLiteral("parent_id"), stage.id64());
    const QVTRecord report = data.addReport(item.id64(), "r");
    CraftReportDataMgr mgr;
    mgr.loadReportStructure(report);
    QStringList expected = {"CraftReportID", "MatterTrackDetailID", "Code", "Name", "Floor", "Segment"};
    expected << field(inStage, "tracker") << field(inStage, "plan_end_date") << field(inStage, "real_end_date")
             << field(inStage, "real_start_date");
    EXPECT_EQ(fieldNames(mgr.table("CraftReport")), expected);
}

// Captions have to be unique over both row tables together. CraftReport is numbered first and
// CraftReportOneItem goes on counting: two columns named "col" give "_item_col" and "_item_col_1"
// in the first table, then "_item_col_2" and "_item_col_3" in the second.
TEST_F(CraftReportTest, ExpandCaptionsAreNumberedAcrossBothRowTables)
{
    struct Case
    {
        int columns;
        QStringList rows, oneItem;
    };
    const QList<Case> cases = {
        {1, {"_item_col"}, {"_item_col_1"}},
        {2, {"_item_col", "_item_col_1"}, {"_item_col_2", "_item_col_3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.columns);
        const quint64 item = data.addCraft("item", "TrackItem").id64();
        QList<quint64> ids;
        for (int i = 0; i < c.columns; ++i)
            ids.append(data.addExpandColumn(item, "col", 1, i + 1).id64());
        CraftReportDataMgr mgr;
        // Loaded twice: the counts start again with each load.
        for (int load = 0; load < 2; ++load) {
            // The same manager loads again, so counts kept from the first load would show up as
            // "_item_col_2" where "_item_col" is expected.
            mgr.loadReportStructure(data.addReport(item, "r"));
            QStringList rows, oneItem;
            for (quint64 id : ids) {
                rows.append(caption(mgr.table("CraftReport"), idField(id)));
                oneItem.append(caption(mgr.table("CraftReportOneItem"), idField(id)));
            }
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(oneItem, c.oneItem);
        }
    }
}

// A path of 200 characters is kept and one of 201 is replaced as a whole. The title appended
// afterwards does not count towards the limit. A replaced stage passes its replacement down, so a
// procedure "p" below it starts again from a short path.
TEST_F(CraftReportTest, PathsOverTwoHundredCharactersBecomeInvalidButNotForControlItems)
{
    // The item's path is "_item"; every level appends "_" and its name.
    struct Case
    {
        const char *name;
        int stagePathLength;   // 0: the procedure sits under the item
        int procedurePathLength;
        QString trackerCaption; // "<path>": the procedure's own path
    };
    const QList<Case> cases = {
        {"procedure of 200", 0, 200, "<path>_跟踪人"},
        {"procedure of 201", 0, 201, "非法名称_跟踪人"},
        {"stage of 200, procedure below it of 201", 200, 201, "非法名称_跟踪人"},
        {"stage of 201: the levels below continue from the replacement", 201, 203, "非法名称_p_跟踪人"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const quint64 item = data.addCraft("item", "TrackItem").id64();
        quint64 parent = item;
        QString parentPath = QStringLiteral("_item");
        if (c.stagePathLength > 0) {
            // "_item" has 5 characters and the separator 1, so a stage path of 200 needs a name of
            // 194.
            const QString stageName(c.stagePathLength - parentPath.length() - 1, QLatin1Char('s'));
            parent = data.addCraft(stageName, "Stage", item).id64();
            parentPath += QLatin1Char('_') + stageName;
            ASSERT_EQ(parentPath.length(), c.stagePathLength);
        }
        // For a stage of 200 and a procedure path of 201 this gives an empty name: the separator
        // alone takes the path over the limit. For 201 and 203 it gives the single "p" in the
        // expected caption.
        const QString procName(c.procedurePathLength - parentPath.length() - 1, QLatin1Char('p'));
        const quint64 proc = data.addCraft(procName, "Procedure", parent).id64();
        const QString procPath = parentPath + QLatin1Char('_') + procName;
        ASSERT_EQ(procPath.length(), c.procedurePathLength);
        const QVTRecord point = data.addControlPoint("c", proc);
        const quint64 ci = data.addControlPointItem(point.id64(), "v").id64();
        CraftReportDataMgr mgr;
        mgr.loadReportStructure(data.addReport(item, "r"));
        const QVTTable t = mgr.table("CraftReport");
        EXPECT_EQ(caption(t, field(proc, "tracker")), QString(c.trackerCaption).replace("<path>", procPath));
        // The control item's caption is built from the real path, even where the procedure's own
        // columns use the replacement.
        EXPECT_EQ(caption(t, idField(ci)), procPath + QStringLiteral("_v"));
    }
}

// The control point is attached to both procedures, yet its tables and columns must exist once, or
// the field names, which are made from the item ids, would clash. Procedure b comes first in the
// tree but a comes first by path, which tells the two possible orders apart.
TEST_F(CraftReportTest, ASharedControlPointGivesOneSetOfTablesCaptionedByTheFirstPath)
{
    const quint64 item = data.addCraft("item", "TrackItem").id64();
    const quint64 b = data.addCraft("b", "Procedure", item, 1).id64();
    const quint64 a = data.addCraft("a", "Procedure", item, 2).id64();
    const QVTRecord point = data.addControlPoint("A B", b);
    add("craft_control_point_relation", {{"craft_id", id(a)}, {"control_point_id", id(point.id64())}});
    // A relation to a control point that is gone adds nothing.
    add("craft_control_point_relation", {{"craft_id", id(a)}, {"control_point_id", id(987654321)}});
    const quint64 i1 = data.addControlPointItem(point.id64(), "x").id64();
    const quint64 i2 = data.addControlPointItem(point.id64(), "y").id64();

    CraftReportDataMgr mgr;
    mgr.loadReportStructure(data.addReport(item, "r"));
    const QString x = QString::number(point.id64());
    EXPECT_EQ(tableNames(mgr.model()),
              (QStringList{"CraftReport", "CraftReportOneItem", "ctrlPoint_" + x, "ctrlItemArray_" + x,
                           "ctrlItemValue_" + x, "ctrlItem_" + x}));
    for (const char *name : {"CraftReport", "CraftReportOneItem"}) {
        SCOPED_TRACE(name);
        const QStringList names = fieldNames(mgr.table(QLatin1String(name)));
        // Counting, not just searching, is what reveals a column added once per procedure.
        EXPECT_EQ(names.count(idField(i1)), 1);
        EXPECT_EQ(names.count(idField(i2)), 1);
        // "_item_a" sorts before "_item_b".
        EXPECT_EQ(caption(mgr.table(QLatin1String(name)), idField(i1)), QStringLiteral("_item_a_x"));
    }

    struct TableCase
    {
        QString name, caption;
        QStringList fields;
    };
    // The four tables split a check into the check itself, the index of a value in its list, the
    // value, and a list with one column per item. The space in "A B" is dropped from the captions.
    const QList<TableCase> tables = {
        {"ctrlPoint_" + x, "AB-管控点表", {"ctrlPointID", "CraftReportOneItemID", "CreateDate", "Editor"}},
        {"ctrlItemArray_" + x, "AB-管控项数组表", {"ctrlItemArrayID"}},
        {"ctrlItemValue_" + x, "AB-管控项数据表", {"ctrlItemValueID", "ctrlPointID", "ctrlItemArrayID", "ctrlItemID", "value"}},
        {"ctrlItem_" + x, "AB-管控项列表", {"ctrlItemID", idField(i1), idField(i2)}},
    };
    for (const TableCase &c : tables) {
        SCOPED_TRACE(c.name.toStdString());
        const QVTTable t = mgr.table(c.name);
        ASSERT_FALSE(t.isNull());
        EXPECT_EQ(t.displayName(), c.caption);
        EXPECT_EQ(fieldNames(t), c.fields);
    }
    struct Link
    {
        QString table, field, master;
    };
    // These links let the value rows be joined to their check and index, and the check to the
    // chosen component. ctrlItemID is not among them, because it holds the item's field name as
    // text, such as "_12".
    for (const Link &l : {Link{"ctrlPoint_" + x, "CraftReportOneItemID", "CraftReportOneItem"},
                          Link{"ctrlItemValue_" + x, "ctrlPointID", "ctrlPoint_" + x},
                          Link{"ctrlItemValue_" + x, "ctrlItemArrayID", "ctrlItemArray_" + x}}) {
        SCOPED_TRACE((l.table + "." + l.field).toStdString());
        const QVTFieldSchema f = mgr.table(l.table).tableSchema().fieldSchemas().find(l.field);
        EXPECT_EQ(f.fieldKind(), qfkForeignKey);
        EXPECT_EQ(f.dataType(), qdtInteger);
        EXPECT_EQ(f.foreignKeySchema().masterTableName(), l.master);
    }
    // Inside the item list the caption is the bare item name, without the craft path used in the
    // row tables.
    EXPECT_EQ(caption(mgr.table("ctrlItem_" + x), idField(i2)), QStringLiteral("y"));
    // Only the item fields of the item list carry captions.
    for (const char *f : {"CreateDate", "Editor", "CraftReportOneItemID"})
        EXPECT_TRUE(caption(mgr.table("ctrlPoint_" + x), f) == QString() || caption(mgr.table("ctrlPoint_" + x), f) == f);
}

// ---------------------------------------------------------------------------
// Report files

TEST_F(CraftReportTest, CreatingCopiesTheMasterTemplateOrFirstTheBuiltInOne)
{
    const quint64 item = data.addCraft("item", "TrackItem").id64();
    const QString folder = Global::instance()->projectAppDir + QStringLiteral("craft_report/");
    // The folder must be absent at first, so that the first creation has to install the master
    // template before it can copy it.
    ASSERT_FALSE(QFileInfo::exists(folder));

    const QVTRecord first = create(item);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(first.asString("name"), QStringLiteral("新建报表"));
    EXPECT_EQ(first.asUInt64("craft_id"), item);
    EXPECT_TRUE(first.isInTable());
    // A transaction left open here would swallow the changes that follow, so success must close
    // it.
    EXPECT_FALSE(project()->mainModel().inTransaction());
    QFile builtIn(QStringLiteral(":/MatterTrack/Res/JKQ/template.jkq"));
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    const QByteArray builtInBytes = builtIn.readAll();
    // Two copies are made in turn: the built-in template becomes the project's master, and the
    // master becomes the report's file.
    EXPECT_EQ(readFile(folder + "template.jkq"), builtInBytes);
    EXPECT_EQ(readFile(reportFile(first.id64())), builtInBytes);
    // Files in Qt resources are read-only and QFile::copy carries the permissions over, so write
    // access has to be granted explicitly before the report can be edited.
    EXPECT_TRUE(QFileInfo(reportFile(first.id64())).permissions() & QFileDevice::WriteOwner);
    // The report's parameter object must arrive at the same path as the code that creates the
    // file, or the report would open without its template.
    EXPECT_EQ(MatterReportParam(QVTModel(), first).templateFilePath(), reportFile(first.id64()));

    // The project's own master template is copied unchanged.
    {
        // Different content in the master proves that an existing one is used as it is and not
        // overwritten by the built-in template.
        QFile master(folder + "template.jkq");
        ASSERT_TRUE(master.open(QIODevice::WriteOnly | QIODevice::Truncate));
        master.write("<Report Version=\"1.0.0\"><Name>own</Name></Report>\n");
    }
    const QVTRecord second = create(item);
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(readFile(reportFile(second.id64())), readFile(folder + "template.jkq"));
    EXPECT_NE(second.id64(), first.id64());
    EXPECT_EQ(project()->table("craft_report").createRecordList().count(), 2);
}

// Covers the two copy steps separately. In both cases the new row has to be taken back, so that no
// report exists without its file, and the message names the step that failed.
TEST_F(CraftReportTest, AFailedCopyIsToldAndLeavesNoRow)
{
    const quint64 item = data.addCraft("item", "TrackItem").id64();
    // A folder in place of the master template: it exists but cannot be copied.
    ASSERT_TRUE(QDir().mkpath(Global::instance()->projectAppDir + QStringLiteral("craft_report/template.jkq")));
    const int before = project()->table("craft_report").recordCount();
    const QVTRecord r = create(item);
    EXPECT_TRUE(r.isNull());
    EXPECT_EQ(messages, QStringList{"Error:could not copy template.jkq file!"});
    EXPECT_EQ(project()->table("craft_report").recordCount(), before);
    // The failure path must also end the transaction and unlock the observers, or later edits in
    // the project would be affected.
    EXPECT_FALSE(project()->mainModel().inTransaction());
    EXPECT_FALSE(project()->mainModel().observersLocked());

    // The report folder is a file: the built-in template cannot be copied.
    messages.clear();
    // The directory is emptied and recreated so that "craft_report" can be made a plain file. No
    // folder can then be created under that name, and the first copy step fails.
    QDir(Global::instance()->projectAppDir).removeRecursively();
    QDir().mkpath(Global::instance()->projectAppDir);
    {
        QFile blocker(Global::instance()->projectAppDir + QStringLiteral("craft_report"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(create(item).isNull());
    EXPECT_EQ(messages, QStringList{"Error:could not copy template.jkq from src"});
    EXPECT_EQ(project()->table("craft_report").recordCount(), before);
}

// Needs no project, hence no fixture. It pins the layout of the template shipped with the program,
// which new projects start from.
TEST(CraftReportTemplate, TheBuiltInTemplateIsAnEmptyA4Report)
{
    CraftReportDataMgr mgr; // registers the resources
    QString error;
    // The result is empty when the file cannot be read, and the error text then says why.
    const auto meta = JKQMetaData::fromFile(QStringLiteral(":/MatterTrack/Res/JKQ/template.jkq"), &error);
    ASSERT_TRUE(meta) << error.toStdString();
    EXPECT_EQ(meta->version, QStringLiteral("1.0.0"));
    EXPECT_EQ(meta->engineVersion, QStringLiteral("1.0.0"));
    ASSERT_EQ(meta->formats.size(), 4);
    EXPECT_EQ(meta->formats[0].leftLine, 2);
    EXPECT_EQ(meta->formats[0].rightLine, 0);
    EXPECT_EQ(meta->formats[2].rightLine, 2);
    EXPECT_EQ(meta->formats[1].horzAlign, 3);
    EXPECT_EQ(meta->formats[3].topLine + meta->formats[3].bottomLine, 0);
    EXPECT_EQ(meta->header.grid.rowCount(), 2);
    EXPECT_EQ(meta->header.grid.colCount(), 4);
    // The first three of the four widths are compared, leaving the last one open.
    EXPECT_EQ(meta->footer.grid.colWidths.mid(0, 3), (QVector<int>{230, 223, 223}));
    EXPECT_EQ(meta->detail.grid.rowCount(), 5);
    EXPECT_EQ(meta->detail.grid.colCount(), 5);
    EXPECT_EQ(meta->detail.grid.colWidths.mid(0, 4), (QVector<int>{177, 161, 163, 170}));
    // The two end cells of this row use formats of their own, while the cells between them share
    // one.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(meta->detail.grid.cell(1, c).format, (QList<int>{1, 2, 2, 3}[c]));
    // A4 measures 210 by 297 mm, so the sizes are given in tenths of a millimetre.
    EXPECT_EQ(meta->pageSetting.paperWidth, 2100);
    EXPECT_EQ(meta->pageSetting.paperHeight, 2968);
    EXPECT_EQ(meta->pageSetting.leftMargin, 150);
    EXPECT_EQ(meta->pageSetting.bottomMargin, 150);
    EXPECT_FALSE(meta->outerRim);
    EXPECT_EQ(meta->option("VertDivide"), QStringLiteral("True"));
    EXPECT_EQ(meta->option("HorzDivide"), QStringLiteral("True"));
    // No data source and no binding: every cell is empty.
    for (const JKQBand *band : {&meta->header, &meta->detail, &meta->footer})
        for (int r = 0; r < band->grid.rowCount(); ++r)
            for (int c = 0; c < band->grid.colCount(); ++c)
                EXPECT_TRUE(band->grid.cell(r, c).text.isEmpty());
}

// A file that has already gone must not stop the row from being deleted or raise a message. The
// master template in the same folder has to survive, because later reports are copied from it.
TEST_F(CraftReportTest, DeletingRemovesTheRowAndThenTheFile)
{
    const quint64 item = data.addCraft("item", "TrackItem").id64();
    struct Case
    {
        const char *name;
        bool removeFileFirst;
    };
    for (const Case &c : {Case{"with its file", false}, Case{"file already missing", true}}) {
        SCOPED_TRACE(c.name);
        const QVTRecord r = create(item);
        ASSERT_FALSE(r.isNull());
        const quint64 reportId = r.id64();
        ASSERT_TRUE(QFileInfo::exists(reportFile(reportId)));
        // Leaves the row without its file, as happens when a user deletes the file by hand.
        if (c.removeFileFirst)
            QFile::remove(reportFile(reportId));
        CraftReportDataMgr::deleteCraftReport(r);
        EXPECT_TRUE(project()->table("craft_report").findByID64(reportId).isNull());
        EXPECT_FALSE(QFileInfo::exists(reportFile(reportId)));
    }
    EXPECT_TRUE(QFileInfo::exists(Global::instance()->projectAppDir + QStringLiteral("craft_report/template.jkq")));
    EXPECT_TRUE(messages.isEmpty());
}

// ---------------------------------------------------------------------------
// Rows


TEST_F(CraftReportRowsTest, ANullChosenComponentFillsEveryRowAndTheKeyTablesOnly)
{
    // The check is recorded so that the empty check tables at the end mean something: without a
    // chosen component it must not be loaded.
    addCheck(d1, QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
    mgr.loadReportStructure(report);
    // A null record means that no component is chosen.
    refresh(QVTRecord());
    EXPECT_TRUE(messages.isEmpty());

    const QVTRecordList all = rows(mgr.table("CraftReport"));
    // The rows cover the components of more than one plan, in a fixed order, so the cases below
    // can address them by index.
    ASSERT_EQ(all.count(), 3);
    EXPECT_EQ(all.records(0).asUInt64("MatterTrackDetailID"), d1);
    EXPECT_EQ(all.records(1).asUInt64("MatterTrackDetailID"), d2);
    EXPECT_EQ(all.records(2).asUInt64("MatterTrackDetailID"), d3);
    EXPECT_EQ(mgr.table("CraftReportOneItem").recordCount(), 0);

    struct Case
    {
        int row;
        QString field, value;
    };
    // Names are looked up through ids, and several trackers are joined by a comma. An id that
    // leads nowhere gives empty text and does not drop the row.
    const QList<Case> cases = {
        {0, "Code", "d1-code"},
        {0, "Name", "d1"},
        {0, "Floor", "3F"},
        {0, "Segment", "一段"},
        {0, idField(column), "d1-value"},
        {0, field(proc, "tracker"), "李四,张三"},
        // a floor id naming no floor, a tracker naming no member, no element
        {1, "Floor", ""},
        {1, field(proc, "tracker"), ""},
        {1, "Segment", ""},
        {2, field(proc, "tracker"), ""},
        {2, "Code", "d3-code"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((QString::number(c.row) + " " + c.field).toStdString());
        EXPECT_EQ(all.records(c.row).asString(c.field), c.value);
    }
    // Dates are stored as floating-point day numbers and have to be converted before they can be
    // compared.
    EXPECT_EQ(qvt::dayNumberToDateTime(all.records(0).asFloat(field(proc, "plan_end_date"))).date(), QDate(2024, 5, 1));
    EXPECT_TRUE(all.records(0).dataIsNull(field(proc, "real_end_date")));
    EXPECT_TRUE(all.records(0).dataIsNull(idField(itemA)));

    // Key row: every item field holds its own name.
    const QVTRecordList keys = rows(t("ctrlItem_"));
    // This single row maps a column to its own name, so a report can find an item by the text
    // stored in ctrlItemID of the value rows.
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.records(0).asString(idField(itemA)), idField(itemA));
    EXPECT_EQ(keys.records(0).asString(idField(itemB)), idField(itemB));
    // The largest array_num of the items is 3.
    const QVTRecordList indexes = rows(t("ctrlItemArray_"));
    // Indexes start at 0, so a largest array_num of 3 gives the rows 0, 1 and 2.
    ASSERT_EQ(indexes.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(indexes.records(i).asInteger("ctrlItemArrayID"), i);
    EXPECT_EQ(t("ctrlPoint_").recordCount(), 0);
    EXPECT_EQ(t("ctrlItemValue_").recordCount(), 0);
}

// A component is found in the first plan as well as in the second. One without an element still
// gets its row, but no checks.
TEST_F(CraftReportRowsTest, TheChosenComponentGetsItsRowAndItsChecksWhicheverPlanHoldsIt)
{
    struct Case
    {
        const char *name;
        quint64 detail;
        QString expandValue;
        bool checks;
    };
    const QDateTime when(QDate(2024, 6, 2), QTime(9, 30));
    for (const Case &c : {Case{"first plan", d1, "d1-value", true}, Case{"second plan", d3, "d3-value", true},
                          Case{"without element", d2, "d2-value", false}}) {
        SCOPED_TRACE(c.name);
        // The component without an element also has a check recorded, so its empty result comes
        // from the missing element and not from missing data.
        const quint64 check = addCheck(c.detail, when);
        addValue(check, itemA, "x");
        // Loading again for each case starts from empty tables. The checks of earlier cases stay
        // in the project, so a count of 1 also shows that checks of other components are left out.
        mgr.loadReportStructure(report);
        refresh(project()->table("matter_track_detail").findByID64(c.detail));
        const QVTRecordList one = rows(mgr.table("CraftReportOneItem"));
        ASSERT_EQ(one.count(), 1);
        EXPECT_EQ(one.records(0).asUInt64("MatterTrackDetailID"), c.detail);
        EXPECT_EQ(one.records(0).asString(idField(column)), c.expandValue);
        EXPECT_EQ(mgr.table("CraftReport").recordCount(), 3);
        const QVTRecordList points = rows(t("ctrlPoint_"));
        if (!c.checks) {
            EXPECT_EQ(points.count(), 0);
            continue;
        }
        ASSERT_EQ(points.count(), 1);
        // The link uses the id of the row in CraftReportOneItem, not the id of the tracking
        // detail.
        EXPECT_EQ(points.records(0).asUInt64("CraftReportOneItemID"), one.records(0).id64());
        EXPECT_EQ(qvt::dayNumberToDateTime(points.records(0).asFloat("CreateDate")), when);
        EXPECT_TRUE(points.records(0).asString("Editor").isEmpty());
        const QVTRecordList values = rows(t("ctrlItemValue_"));
        ASSERT_EQ(values.count(), 1);
        EXPECT_EQ(values.records(0).asUInt64("ctrlPointID"), points.records(0).id64());
        EXPECT_EQ(values.records(0).asString("ctrlItemID"), idField(itemA));
    }
}

// A recorded value is a comma-separated list. The lists of one item are joined in the order of
// recording and then reversed, so index 0 is the newest: "1,2" followed by "3" becomes 3, 2, 1.
// Items are numbered independently of one another.
TEST_F(CraftReportRowsTest, ValueListsAreIndexedNewestFirstPerItem)
{
    struct Case
    {
        const char *name;
        QList<QPair<bool, QString>> values; // (item A?, value) in order
        // per item key in ascending order: the values by index
        QMap<QString, QStringList> expected;
    };
    const QString a = idField(itemA), b = idField(itemB);
    // Empty parts count as elements, because dropping them would shift the index of the values
    // after them. For the same reason an empty value yields one row, not none. In the case with
    // two items, B is recorded first to show that the output order comes from the keys.
    const QList<Case> cases = {
        {"a,b,c", {{true, "a,b,c"}}, {{a, {"c", "b", "a"}}}},
        {"a,,c keeps its empty part", {{true, "a,,c"}}, {{a, {"c", "", "a"}}}},
        {"two rows of one item: the later first", {{true, "1,2"}, {true, "3"}}, {{a, {"3", "2", "1"}}}},
        {"two items", {{false, "q"}, {true, "p"}}, {{a, {"p"}}, {b, {"q"}}}},
        {"an empty value is one empty element", {{true, ""}}, {{a, {""}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVTTable recorded = project()->table("matter_track_control_point");
        // Removes what the previous case recorded, so that its values do not join this case's
        // lists.
        for (const QVTRecord &old : recorded.createRecordList())
            recorded.remove(old);
        const quint64 check = addCheck(d1, QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
        for (const auto &v : c.values)
            addValue(check, v.first ? itemA : itemB, v.second);
        mgr.loadReportStructure(report);
        refresh(project()->table("matter_track_detail").findByID64(d1));
        QMap<QString, QStringList> got;
        QStringList keyOrder;
        const QVTRecordList values = rows(t("ctrlItemValue_"));
        for (int i = 0; i < values.count(); ++i) {
            const QVTRecord r = values.records(i);
            QStringList &list = got[r.asString("ctrlItemID")];
            // The list is created empty when a key is first met, so its size is the index the next
            // value must have: 0, 1, 2 without gaps.
            EXPECT_EQ(r.asInteger("ctrlItemArrayID"), list.size());
            list.append(r.asString("value"));
            // A QMap sorts its keys by itself and would hide the order of the rows, so the order
            // of first appearance is recorded separately.
            if (!keyOrder.contains(r.asString("ctrlItemID")))
                keyOrder.append(r.asString("ctrlItemID"));
        }
        EXPECT_EQ(got, c.expected);
        QStringList sorted = keyOrder;
        // The keys are compared as text, so "_10" would come before "_9".
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(keyOrder, sorted);
    }
}

// The number of index rows is the largest array_num and not the sum, so 2 and 5 give 5 rows. It is
// at least 1, because a single value also needs an index to refer to.
TEST_F(CraftReportRowsTest, ElementIndexRowsFollowTheLargestArrayNum)
{
    struct Case
    {
        const char *name;
        QList<int> arrayNums;
        int rows;
    };
    for (const Case &c : {Case{"no items", {}, 1}, Case{"all 0", {0, 0}, 1}, Case{"2 and 5", {2, 5}, 5}}) {
        SCOPED_TRACE(c.name);
        // A new control point for each case gets tables of its own, so the items of the fixture
        // and of earlier cases do not affect the count.
        const QVTRecord other = data.addControlPoint(QStringLiteral("pt ") + c.name, proc);
        for (int n : c.arrayNums)
            data.addControlPointItem(other.id64(), "i", n);
        mgr.loadReportStructure(report);
        refresh(QVTRecord());
        const QVTTable arrays = mgr.table("ctrlItemArray_" + QString::number(other.id64()));
        ASSERT_FALSE(arrays.isNull());
        EXPECT_EQ(arrays.recordCount(), c.rows);
        // The key row exists even when the control point has no items.
        EXPECT_EQ(mgr.table("ctrlItem_" + QString::number(other.id64())).recordCount(), 1);
    }
}

// A report property reaches its value in three steps: the mapping for the element's type names a
// type property, that property gives a code, and the element is asked for the code. Here pLength
// maps type 11 to "Len", and the element answers "12.5". A break in any step leaves the cell
// empty.
TEST_F(CraftReportRowsTest, PropertiesAnswerToTheMappedCodeOfTheElementType)
{
    const quint64 length = data.addElementTypeProperty(11, "Len", "长度").id64();
    const quint64 hidden = data.addElementTypeProperty(11, "Secret", "隐").id64();
    // Same code as the property of type 11. The elements do carry "Len", so a lookup that ignored
    // the type would wrongly fill the "other" column.
    const quint64 otherType = data.addElementTypeProperty(12, "Len", "长度").id64();
    const quint64 pUnmapped = data.addReportProperty(report.id64(), "none").id64();
    const quint64 pLength = data.addReportProperty(report.id64(), "len").id64();
    const quint64 pHidden = data.addReportProperty(report.id64(), "hidden").id64();
    const quint64 pOther = data.addReportProperty(report.id64(), "other").id64();
    const quint64 pGone = data.addReportProperty(report.id64(), "gone").id64();
    data.addReportPropertyValue(pLength, 11, length);
    data.addReportPropertyValue(pHidden, 11, hidden);
    data.addReportPropertyValue(pOther, 12, otherType);
    // Maps to an id that no type property has, as after the property was deleted.
    data.addReportPropertyValue(pGone, 11, 424242);
    // These elements belong to the first and third component; the second has none, so its cells
    // stay empty. The false flag marks "Secret" as hidden, and its value must not be shown.
    for (quint64 edo : {101, 103})
        manager.getEdo(edo)->setProperty({{"Len", property("12.5")}, {"Secret", property("s", false)}});

    mgr.loadReportStructure(report);
    refresh(project()->table("matter_track_detail").findByID64(d1));
    const QVTRecordList all = rows(mgr.table("CraftReport"));
    const QVTRecord one = rows(mgr.table("CraftReportOneItem")).records(0);
    struct Case
    {
        const char *name;
        quint64 prop;
        QString d1, d2;
    };
    for (const Case &c : {Case{"unmapped", pUnmapped, "", ""}, Case{"mapped", pLength, "12.5", ""},
                          Case{"hidden", pHidden, "", ""}, Case{"other type", pOther, "", ""},
                          Case{"mapped property gone", pGone, "", ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(all.records(0).asString(idField(c.prop)), c.d1);
        EXPECT_EQ(all.records(1).asString(idField(c.prop)), c.d2);
        // The chosen component's row must agree with the same component's row in the full list.
        EXPECT_EQ(one.asString(idField(c.prop)), c.d1);
    }
    // Confirms that elements of the second plan are resolved through the same mapping.
    EXPECT_EQ(all.records(2).asString(idField(pLength)), QStringLiteral("12.5"));
}

// Refreshing twice without loading in between must replace the rows instead of adding to them.
// With the value "1,2" the value table holds two rows after both calls; appending would give four.
TEST_F(CraftReportRowsTest, ARepeatedRefreshRepeatsNoCheckRows)
{
    const quint64 check = addCheck(d1, QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
    addValue(check, itemA, "1,2");
    mgr.loadReportStructure(report);
    const QVTRecord chosen = project()->table("matter_track_detail").findByID64(d1);
    refresh(chosen);
    refresh(chosen);
    EXPECT_EQ(mgr.table("CraftReport").recordCount(), 3);
    EXPECT_EQ(mgr.table("CraftReportOneItem").recordCount(), 1);
    EXPECT_EQ(t("ctrlPoint_").recordCount(), 1);
    EXPECT_EQ(t("ctrlItemValue_").recordCount(), 2);
    // Three index rows come from the largest array_num of the fixture's items, although the
    // recorded list has just two values.
    EXPECT_EQ(t("ctrlItemArray_").recordCount(), 3);
    EXPECT_EQ(t("ctrlItem_").recordCount(), 1);
    // The check row points at the current chosen row.
    EXPECT_EQ(rows(t("ctrlPoint_")).records(0).asUInt64("CraftReportOneItemID"),
              rows(mgr.table("CraftReportOneItem")).records(0).id64());
}

TEST_F(CraftReportRowsTest, AnEngineFailureIsShownAndKeepsWhatWasFilled)
{
    mgr.loadReportStructure(report);
    // An item added after the load has no field in the item list.
    data.addControlPointItem(point.id64(), "late");
    refresh(QVTRecord());
    ASSERT_EQ(messages.size(), 1);
    // The failure reaches the user as a single message with the "info:" prefix, and no exception
    // leaves the refresh.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("info:"))) << messages[0].toStdString();
    // The component rows are filled before the key tables, so they remain when the later step
    // fails.
    EXPECT_EQ(mgr.table("CraftReport").recordCount(), 3);
}

// The report refers to a craft id that does not exist. That counts as an empty report, not as an
// error: both row tables are created, no rows follow even with a component chosen, and the user
// sees no message.
TEST_F(CraftReportRowsTest, AReportOfAMissingItemHasNoRows)
{
    const QVTRecord orphan = data.addReport(123456789, "lost");
    mgr.loadReportStructure(orphan);
    refresh(project()->table("matter_track_detail").findByID64(d1));
    EXPECT_EQ(tableNames(mgr.model()), (QStringList{"CraftReport", "CraftReportOneItem"}));
    EXPECT_EQ(mgr.table("CraftReport").recordCount(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
