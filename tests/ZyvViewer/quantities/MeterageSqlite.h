#pragma once
// "Meterage" copied into an in-memory SQLite database, and the summary
// statements in SQLite's dialect, for comparing the summaries.
#include "ElementQuantityTable.h"

#include <sqlite3.h>
#include <string>

namespace quantitytest {

// The caller closes the database.
sqlite3 *meterageToSqlite(const ElementQuantityTable &table);
// The same statement: "||" joins texts, true is 1.
std::string sqliteSummaryStatement(ElementQuantityTable::SummaryKind kind);

} // namespace quantitytest
