/*
 * Copies the "Meterage" rows into a new in-memory SQLite database and rewrites the summary
 * statements so that SQLite can run them on the copy. Both sides depend on the table and column
 * names matching those in the statements.
 */
#include "MeterageSqlite.h"

#include <QVTRecord.h>

namespace quantitytest {

using Q = ElementQuantityTable;

sqlite3 *meterageToSqlite(const Q &t)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    // The insert below is positional, so these 18 columns must stay in the order of Q::Field:
    // field f goes to parameter f + 1, as SQLite counts parameters from 1.
    sqlite3_exec(db,
                 "create table Meterage (SpecialtyID integer, Specialty text, Building text, Floor text, SegmentID "
                 "integer, Segment text, SegmentFilteredOut integer, ElementTypeID integer, ElementType text, "
                 "Specifications text, QuantityType text, QuantityTypeCode text, QuantityTypeNeedSliced integer, "
                 "bSecondFilter integer, Unit text, Quantity real, SlicedQuantity real, Precent real)",
                 nullptr, nullptr, nullptr);
    // One transaction around the loop spares a commit for each row.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "insert into Meterage values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    const QVTTable m = t.meterage();
    const QVTFieldSchemas fields = m.tableSchema().fieldSchemas();
    for (int i = 0; i < m.recordCount(); ++i) {
        const QVTRecord r = m.records(i);
        for (int f = 0; f < Q::FieldCount; ++f) {
            const int index = t.fieldIndex(Q::Field(f));
            const int type = fields.items(index).dataType();
            if (r.dataIsNull(index))
                sqlite3_bind_null(st, f + 1);
            else if (type == qdtFloat)
                sqlite3_bind_double(st, f + 1, r.asFloat(index));
            else if (type == qdtBoolean || type == qdtInteger || type == qdtUInt64)
                sqlite3_bind_int64(st, f + 1, r.asInt64(index));
            else {
                const QByteArray text = r.asString(index).toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is
                // destroyed before sqlite3_step runs.
                sqlite3_bind_text(st, f + 1, text.constData(), text.size(), SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(st);
        // A reset keeps the old bindings; that does no harm here because each row binds all fields
        // again, nulls included.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    return db;
}

std::string sqliteSummaryStatement(Q::SummaryKind kind)
{
    QString s = Q::summaryStatement(kind);
    // In SQLite "+" would add the texts as numbers. The replacement looks for this exact spelling,
    // so a change to the expression in summaryStatement must be repeated here.
    s.replace("Building+'-'+Floor", "Building||'-'||Floor");
    s.replace("= true", "= 1");
    return s.toStdString();
}

} // namespace quantitytest
