#pragma once
// Plain SQLite over a copy of the raw bill-quantity rows: the same
// summaries by bill item, flow segment, building and floor, to check the
// bill-quantity model's own grouping against.
#include <QuantityDB.h>
#include <XSqlDatabase.h>

#include <QMap>
#include <QString>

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
// Rows of a summary kind by group key: "<group id or text>|<bill id>".
QMap<QString, SummaryRow> oracleSummary(XSQLite::XSqlDatabase &sqlite, int kind);
// The same key over the rows of BillQuantitySum.
QMap<QString, SummaryRow> modelSummary(QuantityDB &db, int kind);

} // namespace quantitydata
