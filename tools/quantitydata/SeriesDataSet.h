#pragma once
// Generated schedules for the curves' dated series: tasks with plan and
// real spans (some real ends left to be estimated), a calendar with
// weekends, holidays and working Saturdays, other fees, and per-task
// dimension quantities. Plain SQL over "series_" tables of a SQLite
// database computes the per-day amounts and quantities as the oracle (a
// days table, a work-day ordinal by window function, real ends by ordinal).
#include <QVT.h>
#include <XSqlDatabase.h>

#include <QDate>
#include <QMap>
#include <QVector>

namespace quantitydata {

struct SeriesSize
{
    int tasks = 100;
    int days = 1096;
    int holidays = 20;
    int fees = 200;
    int dimensions = 40;
    // Amounts and quantities of w_plan x w_real x k/256, which single
    // precision spreads exactly; otherwise yuan with cents.
    bool exact = true;
};

struct TaskDimension
{
    quint64 task = 0;
    int dimension = 0;
    double quantity = 0.0;
};

// One day of one half: the amount, the tasks that cover it and the
// quantities by DimensionID.
struct SeriesDay
{
    double amount = 0.0;
    int tasks = 0;
    QMap<int, double> dimensions;
};

struct SeriesDays
{
    QMap<QDate, SeriesDay> plan;
    QMap<QDate, SeriesDay> real;
};

class SeriesDataSet
{
public:
    SeriesDataSet(const SeriesSize &size, quint32 seed);

    // Fills schedule and schedule_calendar of main, other_fee of consult
    // and the oracle tables of db (replaced).
    void generate(QVTDatabase main, QVTDatabase consult, XSQLite::XSqlDatabase &db);
    QDate firstDay() const { return m_first; }
    QDate lastDay() const { return m_first.addDays(m_size.days - 1); }
    // The rows the resource pre-calculation would leave in ScheduleBQRes_All.
    const QVector<TaskDimension> &taskDimensions() const { return m_dimensions; }

    static SeriesDays oracleDaily(XSQLite::XSqlDatabase &db, const QDate &from, const QDate &to);
    // Sum of the plan (1) and real (2) other fees paid in [from, to].
    static QMap<int, double> oracleFees(XSQLite::XSqlDatabase &db, const QDate &from, const QDate &to);

    // The per-day rows of a CostResData model ("111" rows of ScheduleInfo
    // with their ScheduleBQRes rows); tasks is left 0.
    static SeriesDays readDaily(QVTModel costResData);

private:
    SeriesSize m_size;
    quint32 m_seed;
    QDate m_first;
    QVector<TaskDimension> m_dimensions;
};

} // namespace quantitydata
