/*
 * Builds the grid setting for the detail rows: a row number, six fixed columns, the item's expand
 * columns and a date and tracker pair per procedure. Column positions and merge ids are counted up
 * in one pass, so the order of the blocks in createGridSetting is the order on screen. Field names
 * such as E__, P__ and U__ plus an id must match the fields TrackDetailTable creates.
 */
#include "TrackDetailLayout.h"

#include "TrackDetailTable.h"
#include "TrackTables.h"

#include <KRVCellFormat.h>
#include <KRVGridRule.h>
#include <QMap>
#include <QVTGridSetting.h>
#include <QVTTable.h>

#include <algorithm>

namespace TrackDetailLayout {

// Integer arithmetic with a floor: 200 pixels give 130, while 100 pixels would give 80 and are
// raised to 90.
int widthForCaptionPixels(int pixels)
{
    return std::max(90, pixels / 2 + 30);
}

int columnWidth(const QString &caption, const QFontMetrics &metrics)
{
    return widthForCaptionPixels(metrics.horizontalAdvance(caption));
}

// The width comes from caption1 alone, so a longer second title does not widen the column.
void setGridColumn(QVTGridSetting *setting, int column, const QString &caption1, const QString &caption2, int mergeId,
                   const QString &fieldName, const QFontMetrics &metrics)
{
    setting->colSettings(column)->setDisplayWidth(columnWidth(caption1, metrics));
    KRVFieldSetting *field = setting->tableSettings(0)->fieldSettings(column);
    field->setDisplayExpr(QLatin1Char('=') + fieldName);
    field->setEditFieldName(fieldName);
    field->setExtraData(fieldName);
    field->setEditTextIsDisplayText(true);
    KRVTitleCell *top = setting->titleRows(0)->cells(column);
    top->setCaption(caption1);
    top->setMergeId(mergeId);
    KRVTitleCell *bottom = setting->titleRows(1)->cells(column);
    bottom->setCaption(caption2);
    // Equal captions share one merge id across both title rows; different ones leave the bottom
    // cell without it.
    if (caption2 == caption1)
        bottom->setMergeId(mergeId);
}

// Records with order_no 3, 1, 3 come back as two: the 1, then the second 3. An item without
// columns, or a null table, gives an empty list.
QList<QVTRecord> gridExpandColumns(quint64 itemId)
{
    QList<QVTRecord> columns;
    const QVTTable t = TrackTables::table(QStringLiteral("matter_track_expand_column"));
    if (t.isNull())
        return columns;
    for (int i = 0; i < t.recordCount(); ++i) {
        const QVTRecord c = t.records(i);
        if (c.asUInt64(QStringLiteral("craft_id")) == itemId)
            columns.append(c);
    }
    // A map keyed by order_no, table order within equal keys: the later wins.
    QMap<int, QVTRecord> byOrder;
    for (const QVTRecord &c : columns)
        byOrder.insert(c.asInteger(QStringLiteral("order_no")), c);
    return byOrder.values();
}

namespace {

void addRule(KRVTableSetting *table, KRVGridRule *rule, const QString &name, const QString &fieldName)
{
    rule->setName(name);
    rule->setFieldCondition(QStringLiteral("EditFieldName = '%1'").arg(fieldName));
    rule->setEnabled(true);
    // Inserting at index 0 puts a later rule ahead of those added before it.
    table->insertRule(0, rule);
}

KRVCellFormat *centred()
{
    auto *format = new KRVCellFormat;
    format->setHorzAlignment(1);
    return format;
}

} // namespace

QVTGridSetting *createGridSetting(const TrackDetailTable &table, const QFontMetrics &metrics)
{
    QVTGridSetting *s = QVTGridSetting::createQVTGridSetting();
    QList<QVTRecord> expand;
    if (!table.plan().isNull())
        expand = gridExpandColumns(table.plan().asUInt64(QStringLiteral("craft_id")));
    const QList<QVTRecord> &procedures = table.procedures();
    // The 7 is the row number column plus the six fixed ones. Two expand columns and three
    // procedures make 7 + 2 + 6 = 15, and the loops below must fill exactly that many.
    const int count = 7 + expand.size() + 2 * procedures.size();

    s->setCellFilling(true);
    s->setTitleRowCount(2);
    KRVTableSetting *ts = s->addTableSetting();
    s->setColCount(count);
    ts->setIsTreeWithMasterView(true);
    ts->setRefTableName(QStringLiteral("matter_track_detail_tmp"));
    ts->setRefDatabaseName(QStringLiteral("DB"));
    ts->setDefRowHeight(20);
    s->colSettings(0)->setDisplayWidth(30);
    ts->fieldSettings(0)->setDisplayExpr(QStringLiteral("=@RowNo"));

    // Ids are raised before use, so with 15 columns the first merged title gets 16. Each later
    // title needs its own id, or unrelated cells would share one.
    int mergeId = count;
    struct Fixed { const char *caption, *field; bool readOnly; };
    const Fixed fixed[] = {{"跟踪编号", "code", false},       {"跟踪名称", "name", false},
                           {"位置", "position", true},        {"位置编号", "real_no", true},
                           {"楼层", "floor_name", true},      {"流水段", "segment_name", true}};
    int column = 1;
    for (const Fixed &f : fixed) {
        const QString caption = QString::fromUtf8(f.caption);
        const QString field = QLatin1String(f.field);
        setGridColumn(s, column, caption, caption, ++mergeId, field, metrics);
        if (f.readOnly)
            addRule(ts, new KRVReadonlyRule, QStringLiteral("只读"), field);
        if (field == QLatin1String("real_no"))
            ts->fieldSettings(column)->setCellFormat(centred());
        ++column;
    }
    for (const QVTRecord &c : expand) {
        const QString name = c.asString(QStringLiteral("name"));
        const QString field = QStringLiteral("E__%1").arg(c.id64());
        setGridColumn(s, column, name, name, ++mergeId, field, metrics);
        ts->fieldSettings(column)->setCellFormat(centred());
        addRule(ts, new KRVEditFormRule, QStringLiteral("通用编辑方式"), field);
        ++column;
    }
    for (const QVTRecord &p : procedures) {
        const QString label = TrackDetailTable::procedureCaption(p);
        const QString date = QStringLiteral("P__%1").arg(p.id64());
        // Raised once per procedure, not per column, so the date and tracker columns carry the
        // same id under one shared caption.
        ++mergeId;
        setGridColumn(s, column, label, QStringLiteral("计划完成时间"), mergeId, date, metrics);
        // Has to follow setGridColumn, which sets a plain display expression that this one
        // replaces. Both %1 markers receive the same field name.
        ts->fieldSettings(column)->setDisplayExpr(
            QStringLiteral("=IIF((%1 is NULL), NULL, FormatDatetime('yyyy-MM-dd', %1))").arg(date));
        ++column;
        setGridColumn(s, column, label, QStringLiteral("跟踪人"), mergeId, QStringLiteral("U__%1").arg(p.id64()), metrics);
        ++column;
    }
    return s;
}

} // namespace TrackDetailLayout
