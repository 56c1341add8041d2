/*
 * Builds the small database and the templates that the report tests share. The constructor fills
 * four tables of one model, taking the row texts from rowTexts, so a test can compare printed
 * output with the same function that made the data. One chosen item leads to a check and the check
 * to its values through foreign keys, beside records that belong elsewhere and must not print.
 * store() then offers the tables as data sources in their model order. The craft template binds
 * cells to these tables by name, so a renamed table or field has to change in both places.
 */
#include "ReportFixture.h"

#include <QvtFields.h>

using testsupport::addField;
using testsupport::addTable;

namespace reporttest {

namespace {

// Used for both CraftReport and CraftReportOneItem, so one fillRow serves both tables and a field
// can be bound the same way in either.
void rowFields(QVTTable t)
{
    addField(t, qfkPrimaryKey, QStringLiteral("CraftReportID"), qdtInteger).setCaption(QStringLiteral("工艺报表ID"));
    addField(t, qfkData, QStringLiteral("MatterTrackDetailID"), qdtUInt64).setCaption(QStringLiteral("跟踪明细ID"));
    addField(t, qfkData, QStringLiteral("Code"), qdtString).setCaption(QStringLiteral("跟踪编号"));
    addField(t, qfkData, QStringLiteral("Name"), qdtString).setCaption(QStringLiteral("跟踪名称"));
    addField(t, qfkData, QStringLiteral("Floor"), qdtString).setCaption(QStringLiteral("楼层"));
    addField(t, qfkData, QStringLiteral("Segment"), qdtString).setCaption(QStringLiteral("流水段"));
    addField(t, qfkData, QStringLiteral("_7_tracker"), qdtString).setCaption(QStringLiteral("_桩基_浇筑_跟踪人"));
    addField(t, qfkData, QStringLiteral("_7_plan_end_date"), qdtDateTime)
        .setCaption(QStringLiteral("_桩基_浇筑_计划完成时间"));
    addField(t, qfkData, QStringLiteral("_41"), qdtString).setCaption(QStringLiteral("_材质"));
    addField(t, qfkData, QStringLiteral("_51"), qdtString).setCaption(QStringLiteral("_桩基_浇筑_坍落度"));
}

// The indexes into the texts follow the order of rowTexts, so a change there has to be made here
// too. Keys start at 1: row 0 gets the id 1 and the detail id 1000. Segment is left unset.
void fillRow(QVTRecord r, int i)
{
    const QStringList t = ReportFixture::rowTexts(i);
    r.setAsInteger(QStringLiteral("CraftReportID"), i + 1);
    r.setAsUInt64(QStringLiteral("MatterTrackDetailID"), quint64(1000 + i));
    r.setAsString(QStringLiteral("Code"), t[0]);
    r.setAsString(QStringLiteral("Name"), t[1]);
    r.setAsString(QStringLiteral("Floor"), t[2]);
    r.setAsString(QStringLiteral("_7_tracker"), t[3]);
    r.setAsString(QStringLiteral("_7_plan_end_date"), t[4]);
    r.setAsString(QStringLiteral("_41"), t[5]);
    r.setAsString(QStringLiteral("_51"), t[6]);
}

JKQCell text(const QString &t, int format = 1)
{
    JKQCell c;
    c.text = t;
    c.format = format;
    return c;
}

} // namespace

// Texts of row i in the column order of the craft template. Row 1 gives GJ-002, 桩2, 2层, 李四,
// 2026-03-02, C35 and 161mm. The day runs from 1 to 28 and starts again at row 28, so the date is
// valid for any row, while code, name and the last text differ from row to row. Even rows hold a
// comma in the fourth text, which makes a CSV reader's output quote it.
QStringList ReportFixture::rowTexts(int i)
{
    return {QStringLiteral("GJ-%1").arg(i + 1, 3, 10, QLatin1Char('0')), QStringLiteral("桩%1").arg(i + 1),
            QStringLiteral("%1层").arg(i % 5 + 1), i % 2 ? QStringLiteral("李四") : QStringLiteral("张三,王五"),
            QStringLiteral("2026-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
            i % 2 ? QStringLiteral("C35") : QStringLiteral("C30"), QStringLiteral("%1mm").arg(160 + i)};
}

ReportFixture::ReportFixture(int rows)
{
    model = qvtEngine().createModel(false);
    model.setMode(0);
    model.add(model.New(QStringLiteral("DB")));
    model.setMode(2);
    // The order of these four tables is the order of the sources in store(). Tests rely on it when
    // they ask for index 2 and expect ctrlPoint_5.
    report = addTable(model, QStringLiteral("CraftReport"), rowFields);
    oneItem = addTable(model, QStringLiteral("CraftReportOneItem"), rowFields);
    checks = addTable(model, QStringLiteral("ctrlPoint_5"), [](QVTTable t) {
        addField(t, qfkPrimaryKey, QStringLiteral("ctrlPointID"), qdtInteger);
        addField(t, qfkForeignKey, QStringLiteral("CraftReportOneItemID"), qdtInteger,
                 QStringLiteral("CraftReportOneItem"));
        addField(t, qfkData, QStringLiteral("CreateDate"), qdtDateTime);
        addField(t, qfkData, QStringLiteral("Editor"), qdtString);
    });
    values = addTable(model, QStringLiteral("ctrlItemValue_5"), [](QVTTable t) {
        addField(t, qfkPrimaryKey, QStringLiteral("ctrlItemValueID"), qdtInteger);
        addField(t, qfkForeignKey, QStringLiteral("ctrlPointID"), qdtInteger, QStringLiteral("ctrlPoint_5"));
        addField(t, qfkData, QStringLiteral("ctrlItemID"), qdtString);
        addField(t, qfkData, QStringLiteral("value"), qdtString);
    });
    // Only the check and value tables get a display name. The other two keep none, so that a test
    // can see the table name used in place of a caption.
    checks.setDisplayName(QStringLiteral("坍落度检查-管控点表"));
    values.setDisplayName(QStringLiteral("坍落度检查-管控项数据表"));
    for (int i = 0; i < rows; ++i) {
        QVTRecord r = report.newRecord();
        fillRow(r, i);
        report.append(r);
    }
    // The chosen item is a copy of row 1, with the id 2 and the code GJ-002. It is made whatever
    // the number of rows, even when the main table is empty.
    QVTRecord chosen = oneItem.newRecord();
    fillRow(chosen, 1);
    oneItem.append(chosen);
    // Its own key is not set here, yet the value records below read it, so they have to be made
    // after this record has been appended.
    QVTRecord check = checks.newRecord();
    check.setAsInteger(QStringLiteral("CraftReportOneItemID"), chosen.asInteger(QStringLiteral("CraftReportID")));
    check.setAsString(QStringLiteral("CreateDate"), QStringLiteral("2026-04-02"));
    checks.append(check);
    // A check of another item: must not print under the chosen one.
    QVTRecord other = checks.newRecord();
    // The chosen item has the id 2 and is the only record of its table, so 99 matches none.
    other.setAsInteger(QStringLiteral("CraftReportOneItemID"), 99);
    other.setAsString(QStringLiteral("CreateDate"), QStringLiteral("2026-05-09"));
    checks.append(other);
    // Two values under one check, so that the value row of the template has to be repeated.
    const QStringList items = {QStringLiteral("外观良好"), QStringLiteral("尺寸偏差3mm")};
    for (const QString &value : items) {
        QVTRecord v = values.newRecord();
        v.setAsInteger(QStringLiteral("ctrlPointID"), check.asInteger(QStringLiteral("ctrlPointID")));
        v.setAsString(QStringLiteral("ctrlItemID"), QStringLiteral("_61"));
        v.setAsString(QStringLiteral("value"), value);
        values.append(v);
    }
    // A value of the other check. Its text in a report would mean that values are not limited to
    // the check they belong to.
    QVTRecord stray = values.newRecord();
    stray.setAsInteger(QStringLiteral("ctrlPointID"), other.asInteger(QStringLiteral("ctrlPointID")));
    stray.setAsString(QStringLiteral("value"), QStringLiteral("别项数据"));
    values.append(stray);
}

// Makes a new store on each call, with a new view for every table. The store takes over the
// sources, and the caller shares ownership of the store itself.
std::shared_ptr<JKQDataStore> ReportFixture::store() const
{
    auto s = std::make_shared<JKQDataStore>();
    const QVTTables tables = model.databases(0).tables();
    for (int i = 0; i < tables.count(); ++i)
        s->add(std::make_unique<CJKQQVTDataSource>(tables.items(i).createView()), QString(), QString());
    return s;
}

// Starts from the empty report and replaces only the name and the grids, so the remaining settings
// stay those of a new report. Each grid is resized before its widths and cells are set, since the
// cells must exist to be assigned.
JKQMetaData craftTemplate()
{
    JKQMetaData m = JKQMetaData::emptyReport();
    m.name = QStringLiteral("工艺报表");
    m.header.grid.resize(1, 2);
    m.header.grid.colWidths = {1200, 0};
    m.header.grid.cell(0, 0) = text(QStringLiteral("桩基浇筑工艺报表"), 4);
    m.header.grid.cell(0, 1) = text(QStringLiteral("第[#Page]页"), 4);
    m.footer.grid.resize(1, 1);
    m.footer.grid.colWidths = {0};
    m.footer.grid.cell(0, 0) = text(QStringLiteral("页码 [#Page]"), 4);
    JKQGrid &g = m.detail.grid;
    g.resize(5, 7);
    // One width for each of the seven columns. The 0 does not hide the last column: the export
    // tests expect its texts, such as 160mm, in every row.
    g.colWidths = {250, 250, 230, 280, 280, 230, 0};
    const QStringList heads = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("楼层"),
                               QStringLiteral("跟踪人"), QStringLiteral("计划完成"), QStringLiteral("材质"),
                               QStringLiteral("坍落度")};
    const QStringList fields = {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Floor"),
                                QStringLiteral("_7_tracker"), QStringLiteral("_7_plan_end_date"),
                                QStringLiteral("_41"), QStringLiteral("_51")};
    // Both lists run in the order of rowTexts. For c = 3 the heading is 跟踪人 and the cell below it
    // is bound to [CraftReport._7_tracker].
    for (int c = 0; c < 7; ++c) {
        g.cell(0, c) = text(heads[c], 2);
        g.cell(1, c) = text(QStringLiteral("[CraftReport.%1]").arg(fields[c]), 2);
    }
    // The last three rows follow the links of the data: the chosen item, its check, then the
    // values of that check. Cell (4, 0) stays empty, so a value line begins with the item id.
    g.cell(2, 0) = text(QStringLiteral("选中构件"));
    g.cell(2, 1) = text(QStringLiteral("[CraftReportOneItem.Code]"));
    g.cell(2, 2) = text(QStringLiteral("[CraftReportOneItem.Name]"));
    g.cell(3, 0) = text(QStringLiteral("检查日期"));
    g.cell(3, 1) = text(QStringLiteral("[ctrlPoint_5.CreateDate]"));
    g.cell(4, 1) = text(QStringLiteral("[ctrlItemValue_5.ctrlItemID]"));
    g.cell(4, 2) = text(QStringLiteral("[ctrlItemValue_5.value]"));
    return m;
}

// The smallest template, with a single cell in each band and the same row height in all three.
// Header and footer print the page number, so a test can tell from the texts which page they
// belong to.
JKQMetaData oneColumnTemplate(const QString &binding, int rowHeight)
{
    JKQMetaData m = JKQMetaData::emptyReport();
    for (JKQBand *b : {&m.header, &m.detail, &m.footer}) {
        // A fresh grid drops everything the empty report had set in the old one, which resizing
        // alone might keep.
        b->grid = JKQGrid();
        b->grid.resize(1, 1);
        b->grid.rowHeights = {rowHeight};
    }
    m.header.grid.cell(0, 0) = text(QStringLiteral("表头 [#Page]"), 4);
    m.detail.grid.cell(0, 0) = text(binding, 1);
    m.footer.grid.cell(0, 0) = text(QStringLiteral("表尾 [#Page]"), 4);
    return m;
}

} // namespace reporttest
