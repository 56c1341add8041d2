/*
 * Describes the tables of an in-memory model as short text definitions and builds them when a
 * QuantityDB is constructed. Each definition is expanded into a table field by field, added to the
 * database, then bound to the public handle at the same position. The handles and the lookup by
 * name both go through the one model the object holds, so they reach the same tables. The five
 * cost groups are written last, as they need a bound handle. The static helpers at the end give
 * resource rows their cost group and their grouping key.
 */
#include "QuantityDB.h"

#include <algorithm>

#include <cmath>

namespace {

// Field codes: pk primary key, pid tree link into the own table, id record
// id, s string, m long text, i integer, b boolean, bf boolean default
// false, f float, d2 / d3 decimal places; a trailing "!" sets the flag.
struct TableDef {
    const char *name;
    QStringList fields; // "Name:code"
};

QStringList billQuantityFields(const char *key)
{
    // Only the key column's name varies. SummaryFill copies BillQuantityID into BQItemSumID from
    // whichever bill table is its source and skips a field it does not find, so renaming the key
    // in one table would leave that link unset with no error.
    return {QString::fromLatin1(key) + QStringLiteral(":pk"), "Specialty:s", "SegmentID:id", "Segment:s",
            "BuildingFloorID:id", "Floor:s", "Building:s", "BQItemID:id", "Code:s", "WBS:m", "Name:m", "Feature:m",
            "Unit:s", "Type:s", "Quantity:f!", "ModelQuantity:f!", "SliceModelQuantity:f!", "Price:d2!",
            "Total:d2!"};
}

QStringList resQuantityFields()
{
    return {"ResQuantityID:pk", "ResQuantityPID:pid", "BQItemID:id", "NormItemID:id", "IsHasRadio:b",
            "Specialty:s", "SegmentID:id", "Segment:s", "BuildingFloorID:id", "Floor:s", "Building:s",
            "GroupType:i", "Code:s", "ResType:s", "CostType:i", "Name:s", "Specification:s", "Unit:s",
            "Quantity:f", "SliceQuantity:f!", "MarketPrice:d2", "Total:d2", "SumField:s"};
}

QStringList measureRates()
{
    return {"LaborRate:d2!", "MachineRate:d2!", "MaterialRate:d2!", "EquipmentRate:d2!",
            "PrimaryMaterialRate:d2!", "WorkDay:d2!", "CalcExpr:s", "Total:d2!", "Remark:s"};
}

QList<TableDef> tableDefs()
{
    // The order must match the handles array in the constructor, which pairs the two by position
    // alone.
    return {
        {"BillQuantity", billQuantityFields("BillQuantityID")},
        {"NoneSegBillQty", billQuantityFields("BillQuantityID")},
        {"BillQuantitySum",
         {"BillQuantitySumID:pk", "BQItemID:id", "BQItemSumID:id", "Specialty:s", "SegmentID:id",
          "BuildingFloorID:id", "Segment:s", "Floor:s", "Building:s", "Code:s", "WBS:m", "Name:m", "Feature:m",
          "Unit:s", "Type:s", "Quantity:d3!", "ModelQuantity:d3!", "Price:d2!", "Total:d2!", "NoModelFlag:bf"}},
        {"NormItemQuantitySum",
         {"NormItemQuantitySumID:pk", "NormItemQuantitySumPID:pid", "BQItemID:id", "BQItemSumID:id",
          "SegmentID:id", "BuildingFloorID:id", "Code:s", "Name:s", "Unit:s", "Usage:d3!", "Quantity:d3!",
          "ModelQuantity:d3!", "Price:d2!", "Total:d2!", "NoModelFlag:bf"}},
        {"UsageGroup", {"UsageGroupID:pk", "Name:s", "GroupType:i"}},
        {"Usage",
         {"UsageID:pk", "UsagePID:pid", "GroupType:i", "Code:s", "ResType:s", "CostType:i", "Name:s",
          "Specification:s", "Unit:s", "Quantity:d3", "MarketPrice:d2", "Total:d2"}},
        {"ResQuantity", resQuantityFields()},
        {"NoneSegResQty", resQuantityFields()},
        {"Resource",
         {"ResourceID:pk", "GroupType:i", "Specialty:s", "Segment:s", "Floor:s", "Building:s", "BuildingFloor:s",
          "Code:s", "ResType:s", "CostType:i", "Name:s", "Specification:s", "Unit:s", "Quantity:d3",
          "MarketPrice:d2", "Total:d2"}},
        {"MeasureCost",
         QStringList{"MeasureCostID:pk", "BQItemID:id", "Code:s", "WBS:m", "Name:m", "Feature:m", "Unit:s", "Type:s"}
             + measureRates()},
        {"NoneSegMeasureCost",
         QStringList{"NoneSegMeasureCostID:pk", "BQItemID:id", "Code:s", "Name:m", "WBS:m", "Feature:m", "Unit:s",
                     "Type:s"}
             + measureRates()},
        {"MeasureCostSum",
         {"MeasureCostSumID:pk", "MeasureCostID:id", "BQItemID:id", "Code:s", "Name:m", "WBS:m", "Feature:m",
          "Unit:s", "Type:s", "CalcExpr:s", "Total:d2!", "Remark:s"}},
        {"NoModelBQ",
         {"ID:pk", "BQItemSumID:id", "BQItemID:id", "Code:s", "WBS:m", "Name:m", "Feature:m", "Unit:s", "Type:s",
          "Quantity:d3!", "ModelQuantity:d3!", "Price:d2!", "Total:d2!", "NoModelFlag:bf"}},
        {"NoModelResource",
         {"NoModelResQuantityID:pk", "NoModelResQuantityPID:pid", "BQItemID:id", "NormItemID:id", "IsHasRadio:b",
          "GroupType:i", "Code:s", "ResType:s", "CostType:i", "Name:s", "Specification:s", "Unit:s", "Quantity:f",
          "MarketPrice:d2", "Total:d2", "SumField:s"}},
        {"NoModelMeasureCost",
         QStringList{"ID:pk", "BQItemID:id", "Code:s", "Name:m", "WBS:m", "Feature:m", "Unit:s", "Type:s"}
             + measureRates()},
    };
}

void addField(QVTTable table, const QString &def)
{
    // Each definition needs its colon: without one the entire text would become both the name and
    // the code.
    const int colon = def.indexOf(QLatin1Char(':'));
    const QString name = def.left(colon);
    QString code = def.mid(colon + 1);
    // The mark is cut off before the code is compared. Otherwise "f!" would match no branch below
    // and end up as a decimal of precision 0.
    const bool flag = code.endsWith(QLatin1Char('!'));
    if (flag)
        code.chop(1);
    // The kind is settled first because the field schema is created with it. A plain "id" stays a
    // data field, although it holds a 64-bit number like the two key kinds.
    int kind = qfkData;
    if (code == QLatin1String("pk"))
        kind = qfkPrimaryKey;
    else if (code == QLatin1String("pid"))
        kind = qfkForeignKey;
    QVTFieldSchema f = table.tableSchema().fieldSchemas().add(kind);
    f.setFieldName(name);
    if (code == QLatin1String("pk") || code == QLatin1String("pid") || code == QLatin1String("id")) {
        f.setDataType(qdtUInt64);
    } else if (code == QLatin1String("s")) {
        f.setDataType(qdtString);
    } else if (code == QLatin1String("m")) {
        f.setDataType(qdtMemo);
    } else if (code == QLatin1String("i")) {
        f.setDataType(qdtInteger);
    } else if (code.startsWith(QLatin1Char('b'))) {
        // Covers both "b" and "bf"; a new code starting with b would land here too.
        f.setDataType(qdtBoolean);
        if (code == QLatin1String("bf"))
            f.setDefaultExpr(QStringLiteral("false"));
    } else if (code == QLatin1String("f")) {
        f.setDataType(qdtFloat);
    } else {
        // Whatever matched nothing above is taken as a decimal, with the digits after the first
        // letter as its precision: "d3" gives 3. A mistyped code therefore raises no error but
        // yields a decimal field.
        f.setDataType(qdtDecimal);
        f.setPrecision(code.mid(1).toInt());
    }
    // The tree link points back into the table itself, so the table must have its name before its
    // fields are added.
    if (kind == qfkForeignKey) {
        QVTForeignKeySchema fk = f.foreignKeySchema();
        fk.setMasterTableName(table.name());
        fk.setAggregate(true);
        fk.setRelationship(0);
    }
    f.setFlag(flag);
}

} // namespace

QuantityDB::QuantityDB()
{
    m_model = qvtEngine().createModel(false, EVLEngine());
    m_model.setMode(0);
    QVTDatabase db = m_model.New(QStringLiteral("DB"), QStringLiteral("QuantityDB"));
    m_model.add(db);
    // One handle for each definition, in the same order. A swapped pair would bind members to the
    // wrong tables unnoticed, and a definition without a handle would write past the end of the
    // array.
    QVTTable *handles[] = {&billQuantity,   &noneSegBillQty,     &billQuantitySum, &normItemQuantitySum,
                           &usageGroup,     &usage,              &resQuantity,     &noneSegResQty,
                           &resource,       &measureCost,        &noneSegMeasureCost, &measureCostSum,
                           &noModelBQ,      &noModelResource,    &noModelMeasureCost};
    int i = 0;
    for (const TableDef &def : tableDefs()) {
        QVTTable t = db.tables().New(qtkNormal);
        t.setName(QString::fromLatin1(def.name));
        for (const QString &f : def.fields)
            addField(t, f);
        // The table goes in with its fields complete, and the handle is then fetched from the
        // model by name.
        db.tables().add(t);
        *handles[i++] = m_model.findTable(QStringLiteral("DB"), t.name());
    }
    m_model.setMode(2);
    // Must follow the loop, since it writes through the usageGroup handle bound there.
    initUsageGroups();
}

QStringList QuantityDB::tableNames()
{
    QStringList names;
    // Read from the same definitions the constructor uses, so the names cannot drift from the
    // tables built.
    for (const TableDef &def : tableDefs())
        names << QString::fromLatin1(def.name);
    return names;
}

QVTTable QuantityDB::table(const QString &name) const
{
    return m_model.findTable(QStringLiteral("DB"), name);
}

void QuantityDB::initUsageGroups()
{
    // The position in this array is the GroupType stored with the name, and groupTypeOf returns
    // numbers on the same scale. Reordering the names would put resources under the wrong group.
    static const char *const names[] = {"人工费", "材料费", "机械费", "设备费", "其他费"};
    QVTRecordList list = QVTRecordList::create();
    for (int g = 0; g < 5; ++g) {
        QVTRecord r = usageGroup.newRecord();
        r.setAsString(QStringLiteral("Name"), QString::fromUtf8(names[g]));
        r.setAsInteger(QStringLiteral("GroupType"), g);
        list.add(r);
    }
    usageGroup.appendFrom(list);
}

void QuantityDB::clearResults()
{
    // The usageGroup table is left out on purpose of its content: its rows are written only at
    // construction and would not come back.
    for (QVTTable *t : {&billQuantity, &noneSegBillQty, &resQuantity, &noneSegResQty, &measureCost,
                        &noneSegMeasureCost, &billQuantitySum, &normItemQuantitySum, &measureCostSum, &resource})
        t->clear();
}

void QuantityDB::clearNoModelResults()
{
    noModelBQ.clear();
    noModelResource.clear();
    noModelMeasureCost.clear();
}

int QuantityDB::groupTypeOf(int costType)
{
    switch (costType) {
    case 1:
        return 0;
    case 2:
    case 5:
        return 1;
    case 3:
    case 4:
        return 2;
    default:
        return 4;
    }
}

void QuantityDB::assignGroupType(QVTRecord &row)
{
    // A row that lacks either field is left unchanged. UsageGroup, for one, has a GroupType but no
    // CostType to derive it from.
    if (row.fieldByName(QStringLiteral("GroupType")).isNull() || row.fieldByName(QStringLiteral("CostType")).isNull())
        return;
    row.setAsInteger(QStringLiteral("GroupType"), groupTypeOf(int(row.asInteger(QStringLiteral("CostType")))));
}

QString QuantityDB::sumField(bool hasRadio, const QString &code, int costType, const QString &resType,
                             const QString &name, const QString &specification, const QString &unit, double marketPrice)
{
    // Length-prefixed parts: no two different tuples give one text.
    const QString radio = hasRadio ? QStringLiteral("1") : QStringLiteral("0");
    const QString type = QString::number(costType);
    // Truncated before formatting, because formatting with no decimals would round: 12.9 gives
    // "12" here, not "13", and so shares a key with 12.1.
    const QString price = QString::number(std::trunc(marketPrice), 'f', 0);
    const QString *const parts[] = {&radio, &code, &type, &resType, &name, &specification, &unit, &price};
    int size = 0;
    for (const QString *p : parts)
        size += p->size() + 12;
    // Twelve extra places for each part cover the colon and the at most ten digits of a 32-bit
    // length, so the appends below need no regrowth.
    QString key;
    key.reserve(size);
    for (const QString *p : parts) {
        // the length's digits, without a string of their own
        char digits[12];
        int n = 0;
        // Digits come out lowest first and are reversed afterwards: 120 is collected as 0, 2, 1.
        // The n == 0 test forces one pass for an empty part, which then adds "0:" rather than a
        // bare colon.
        for (uint v = uint(p->size()); n == 0 || v != 0; v /= 10)
            digits[n++] = char('0' + v % 10);
        std::reverse(digits, digits + n);
        key += QLatin1String(digits, n);
        key += QLatin1Char(':');
        key += *p;
    }
    // No radio, code A1, cost type 2, empty resource type, name Sand, empty specification, unit t
    // and price 85.6 give "1:02:A11:20:4:Sand0:1:t2:85".
    return key;
}
