#pragma once
// Plain SQL over the oracle tables of a generated quantity model: the
// amount of every task and the resource pre-calculation's per-task
// dimension, rebar and concrete quantities; with readers of what the
// engine wrote, so both sides compare key by key.
#include <QVT.h>
#include <XSqlDatabase.h>

#include <QHash>
#include <QPair>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace quantitydata {

// A member row of the curves' "Dimension" table.
struct DimensionMember
{
    quint64 id = 0;
    QString code;
    int type = 0;
    QString name;
    QString spec;
    QString unit;
    double price = 0.0;
    double factor = 1.0;
};

struct ResourceQuantities
{
    QHash<QPair<quint64, quint64>, double> dimensions; // (task, member)
    QHash<quint64, double> rebar;                      // task -> "钢筋" kg
    QHash<QPair<quint64, QString>, double> concrete;   // (task, unit) -> "混凝土"
};

// Appends a group and, under it, one member per resource of the first
// count (every third with Factor 2); returns the members with their ids.
QVector<DimensionMember> addResourceMembers(QVTTable dimensions, const QVTTable &resources, int count);

// schedule.amount per task (tasks without an amount are left out).
QHash<quint64, double> oracleTaskAmounts(XSQLite::XSqlDatabase &db);
// The fund curve's amounts of every task of the schedule, as the engine
// works them out (element shares, elements with children, bill totals).
void calcScheduleAmounts(const QVTTable &schedule);
QHash<quint64, double> readTaskAmounts(const QVTTable &schedule);

ResourceQuantities oracleResourceQuantities(XSQLite::XSqlDatabase &db, const QVector<DimensionMember> &members);
// From ScheduleBQRes_All and ScheduleEDORes_All.
ResourceQuantities readResourceQuantities(const QVTTable &dimensionRows, const QVTTable &elementRows);

// The largest relative difference over the keys of both (a missing key
// counts as 0); differing counts the keys beyond 1e-9.
template <class K>
double largestRelativeDifference(const QHash<K, double> &a, const QHash<K, double> &b, int *differing = nullptr)
{
    double largest = 0.0;
    int count = 0;
    auto compare = [&](const K &key) {
        const double x = a.value(key), y = b.value(key);
        const double scale = std::max(std::abs(x), std::abs(y));
        const double d = scale == 0.0 ? 0.0 : std::abs(x - y) / scale;
        largest = std::max(largest, d);
        if (d > 1e-9)
            ++count;
    };
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        compare(it.key());
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            compare(it.key());
    if (differing)
        *differing = count;
    return largest;
}

} // namespace quantitydata
