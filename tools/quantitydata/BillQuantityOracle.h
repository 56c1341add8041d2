#pragma once
// Plain SQLite over a copy of the raw bill-quantity rows: the same
// summaries by bill item, flow segment, building and floor, to check the
// bill-quantity model's own grouping against.
#include <QuantityDB.h>
#include <XSqlDatabase.h>

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace quantitydata {

struct SummaryRow
{
    double quantity = 0.0;
    double modelQuantity = 0.0;
    double total = 0.0;
};

// Copies BillQuantity and NoneSegBillQty into "oracle_bq_seg" and
// "oracle_bq_whole" (replaced when present).
void copyRawBillRows(QuantityDB &db, XSQLite::XSqlDatabase &sqlite);
// The raw rows of a contract-budget calculation over every element of a
// generated model, by SQL over its oracle tables ("part" 1 per flow
// segment, 0 for the elements as a whole), or read from QuantityDB. The
// summable codes are those of oracle_summable.
struct BillRowSums
{
    int entries = 0; // rows of the bill item, segment and floor (one per expression)
    double modelQuantity = 0.0;
    double slicedQuantity = 0.0;
    double total = 0.0;
};
struct ResourceRowValue
{
    double modelQuantity = 0.0;
    double slicedQuantity = 0.0;
    double total = 0.0;
};
struct MeasureRowSums
{
    double labour = 0.0;
    double material = 0.0;
    double cost = 0.0;
};
struct RawEntries
{
    // "<part>|<bill>|<segment>|<floor>"
    QHash<QString, BillRowSums> bills;
    // "<part>|<bill>|<norm item>|<segment>|<floor>|<code of the usage's resource>|<code>": a resource row
    // holds the quantities of the bill entry that visited it last, so the
    // oracle gives one candidate per bill entry of its bill item, segment
    // and floor (the model one, read from a table, exactly one)
    QHash<QString, QVector<ResourceRowValue>> resources;
    // "<part>|<measure item>"
    QHash<QString, MeasureRowSums> measures;
};

// The bill rows only, then (oracleResourcesAndMeasures) the rest from the
// working tables those leave in temp.
RawEntries oracleBillRows(XSQLite::XSqlDatabase &sqlite);
void oracleResourcesAndMeasures(XSQLite::XSqlDatabase &sqlite, RawEntries &out);
RawEntries oracleRawEntries(XSQLite::XSqlDatabase &sqlite);
RawEntries modelRawEntries(QuantityDB &db);
// One line per key missing on either side or value beyond 1e-9 relative.
QStringList rawEntryDifferences(const RawEntries &expected, const RawEntries &got);

// Rows of a summary kind by group key: "<group id or text>|<bill id>".
QMap<QString, SummaryRow> oracleSummary(XSQLite::XSqlDatabase &sqlite, int kind);
// The same key over the rows of BillQuantitySum.
QMap<QString, SummaryRow> modelSummary(QuantityDB &db, int kind);

} // namespace quantitydata
