#pragma once
// Generated data sets for the quantity engine: the engine's tables in a
// main and a consultation model, the model database tables and the
// elements, with N tasks, M elements and K bill items over D days. The
// quantity expressions are linear in one or two codes; their coefficients
// also go into "oracle_" tables of the model database, over which plain
// SQL computes the same bill totals and working days.
#include <EdoManager.h>
#include <QVT.h>
#include <XSqlDatabase.h>

#include <QDate>
#include <QHash>

namespace quantitydata {

// The engine's tables, empty; the database's model must be in design mode.
void buildMainTables(QVTDatabase db);
void buildConsultTables(QVTDatabase db);
// "edo", "segment_edo" and "sliced_edo".
void createModelDatabaseTables(XSQLite::XSqlDatabase &db);

struct DataSetSize
{
    int tasks = 100;
    int elements = 1000;
    int bills = 200;
    int days = 365;
    int scopeRows = 10000;  // bill_scope_edo rows
    int relateRows = 10000; // bill_scope_relate rows
};

struct DayCounts
{
    int daysInRange = 0;
    int totalDays = 0;
};

class QuantityDataSet
{
public:
    QuantityDataSet(const DataSetSize &size, quint32 seed);

    // Fills the tables (built by the functions above) and files the
    // elements with the manager.
    void generate(QVTDatabase main, QVTDatabase consult, XSQLite::XSqlDatabase &modelDb, EdoManager &manager);

    QDate firstDay() const { return m_first; }
    QDate lastDay() const { return m_first.addDays(m_size.days - 1); }

    // Plain SQL over the oracle tables: the contract-budget totals per bill
    // item, slices counting their parent's quantities times their share.
    static QHash<quint64, double> oracleBillTotals(XSQLite::XSqlDatabase &db);
    // The query of those totals: rows (bill_id, total).
    static std::string billTotalsSql();
    // Working days per element of the planned windows of the tasks that
    // overlap [from, to], from a table of days.
    static QHash<quint64, DayCounts> oracleWorkDays(XSQLite::XSqlDatabase &db, const QDate &from, const QDate &to);

private:
    DataSetSize m_size;
    quint32 m_seed;
    QDate m_first;
};

} // namespace quantitydata
