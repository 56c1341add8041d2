#include "BillQuantityOracle.h"

namespace quantitydata {

namespace {

void copyTable(const QVTTable &table, XSQLite::XSqlDatabase &sqlite, const std::string &name)
{
    sqlite.Execute("DROP TABLE IF EXISTS " + name);
    sqlite.Execute("CREATE TABLE " + name
                   + " (id INTEGER, SegmentID INTEGER, BuildingFloorID INTEGER, BQItemID INTEGER, Building TEXT,"
                     " Quantity REAL, ModelQuantity REAL, Total REAL)");
    sqlite.Execute("BEGIN");
    const QVTRecordList rows = table.createRecordList();
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecord r = rows.at(i);
        sqlite.Execute("INSERT INTO " + name + " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {qint64(r.id64()), qint64(r.asUInt64(QStringLiteral("SegmentID"))),
                        qint64(r.asUInt64(QStringLiteral("BuildingFloorID"))),
                        qint64(r.asUInt64(QStringLiteral("BQItemID"))),
                        r.asString(QStringLiteral("Building")).toStdString(), r.asFloat(QStringLiteral("Quantity")),
                        r.asFloat(QStringLiteral("ModelQuantity")), r.asFloat(QStringLiteral("Total"))});
    }
    sqlite.Execute("COMMIT");
}

const char *groupColumn(int kind)
{
    switch (kind) {
    case 1:
        return "SegmentID";
    case 2:
        return "Building";
    case 3:
        return "BuildingFloorID";
    default:
        return "''";
    }
}

} // namespace

void copyRawBillRows(QuantityDB &db, XSQLite::XSqlDatabase &sqlite)
{
    copyTable(db.billQuantity, sqlite, "oracle_bq_seg");
    copyTable(db.noneSegBillQty, sqlite, "oracle_bq_whole");
}

QMap<QString, SummaryRow> oracleSummary(XSQLite::XSqlDatabase &sqlite, int kind)
{
    const std::string group = groupColumn(kind);
    const std::string from = kind == 1 ? "oracle_bq_seg" : "oracle_bq_whole";
    const std::string by = kind == 0 ? "BQItemID" : group + ", BQItemID";
    QMap<QString, SummaryRow> out;
    for (const XSQLite::XSqlRecord &r :
         sqlite.Query("SELECT " + group + ", BQItemID, MIN(Quantity), SUM(ModelQuantity), SUM(Total) FROM " + from
                      + " GROUP BY " + by)) {
        const QString key = QString::fromStdString(r.GetValue(0).AsString()) + QLatin1Char('|')
                            + QString::number(r.GetValue(1).AsInt64());
        out.insert(key, SummaryRow{r.GetValue(2).AsDouble(), r.GetValue(3).AsDouble(), r.GetValue(4).AsDouble()});
    }
    return out;
}

QMap<QString, SummaryRow> modelSummary(QuantityDB &db, int kind)
{
    QMap<QString, SummaryRow> out;
    const QVTRecordList rows = db.billQuantitySum.createRecordList(QStringLiteral("NoModelFlag = false"));
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecord r = rows.at(i);
        QString group;
        if (kind == 1)
            group = QString::number(r.asUInt64(QStringLiteral("SegmentID")));
        else if (kind == 2)
            group = r.asString(QStringLiteral("Building"));
        else if (kind == 3)
            group = QString::number(r.asUInt64(QStringLiteral("BuildingFloorID")));
        out.insert(group + QLatin1Char('|') + QString::number(r.asUInt64(QStringLiteral("BQItemID"))),
                   SummaryRow{r.asFloat(QStringLiteral("Quantity")), r.asFloat(QStringLiteral("ModelQuantity")),
                              r.asFloat(QStringLiteral("Total"))});
    }
    return out;
}

} // namespace quantitydata
