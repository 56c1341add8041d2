#pragma once
// Rows of the fund detail: period, bill item and element rows of the
// cost-data relations, booked per day or at the start date and summed up
// the tree. Headless: it works on the detail table "data".
#include "ConcreteRebar.h"
#include "CostData.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <functional>
#include <initializer_list>

namespace curves {

struct CurveField
{
    int kind;
    const char *name;
    int dataType;
    int precision = -1;
};
// A new in-memory model with database "DB" and one table "data" of the
// fields; tree makes the foreign keys point at "data" itself.
QVTModel createCurveModel(QVTTable *data, std::initializer_list<CurveField> fields, bool tree);

// The master record of record's id field in table of its own database;
// null when the field is null or nothing matches.
QVTRecord masterRecord(const QVTRecord &record, const QString &field, const QString &table);

// "(building-floor)" of a floor id in the project's "floor" and
// "building" tables; "(-)" for an unknown floor.
std::function<QString(quint64)> projectFloorPrefix();

// A new in-memory model with database "DB" and the detail table "data"
// (a tree through parentId).
QVTModel createDetailModel(QVTTable *data);
// The summary-list model: database "DB" with table "data".
QVTModel createSummaryModel(QVTTable *data);

// The bill item row's name text.
QString billItemName(const QVTRecord &billItem);

struct DetailContext
{
    int computeMode = 1;
    int dateType = 1;
    double amount = 0.0;
    QDate low, high;
    QMap<QString, QVTRecord> *periodRows = nullptr;
    QMap<QString, QVTRecord> *billRows = nullptr;
    QHash<QString, QVTRecord> *elementRows = nullptr;
    QVTRecordList *newRows = nullptr;
    QVTTable table;
    QVTRecord relation;
    QVTRecord billItem;
    Edo *edo = nullptr;
    QString prefix;
    QString (*billName)(const QVTRecord &) = billItemName;
    QString material;
    // "row id-relation id" of the relations counted in a row's quantity.
    QSet<QString> *countedRelations = nullptr;
    int position = 0;
    int edoRelationCount = 0;
};

// bqquantity / quantity; 0 when the quantity is 0.
double billScale(double budgetQuantity, double billQuantity);

void addDetailAmount(DetailContext &context, const QString &label, double amount, const QString &column);
using DetailAdd = void (*)(DetailContext &, const QString &, double, const QString &);
// Books context.amount of start..end: per day of the range (computeMode 1)
// or whole at the start date.
void spreadDetailAmount(DetailContext &context, const QDate &start, const QDate &end, const QString &column,
                        DetailAdd add = addDetailAmount);
// The element row of the label under its period and bill item rows (those
// made when missing); created tells whether the element row is new (only
// its parent set).
QVTRecord detailElementRow(DetailContext &context, const QString &label, bool *created);

// Builds the rows of all tasks (those of the range, as the curve takes
// them) into the table and sums them up the tree. floorPrefix gives the
// "(building-floor)" text of a floor id.
struct DetailInput
{
    QVTRecordList tasks;
    const TaskElements *taskElements = nullptr;
    QDate rangeStart, rangeEnd;
    int computeMode = 1;
    int dateType = 1;
    std::function<QString(quint64 floorId)> floorPrefix;
};
void fillDetailRows(QVTTable table, const DetailInput &input);
// Sums the summed fields of the children into bill item and period rows;
// ModelQuantity and BarQuantity count each original element once per bill
// item row and once per period.
void rollUpDetail(QVTTable table, const QStringList &summed);

// The concrete and rebar detail: the table "data" with planned and real
// concrete (m3) and rebar (kg) per period, bill item and element.
QVTModel createConcreteRebarDetailModel(QVTTable *data);
// "名称:description,编码:code".
QString concreteRebarBillName(const QVTRecord &billItem);
void addConcreteRebarAmount(DetailContext &context, const QString &label, double amount, const QString &column);
// The rows of the tasks' concrete and rebar relations that lead to a bill
// item (input.tasks and input.taskElements are not read); nothing for no
// tasks. A rebar relation's weight counts once per element row.
void fillConcreteRebarDetail(QVTTable table, const QVTRecordList &tasks, const TaskResEntries &entries,
                             const DetailInput &input);

// The concrete and rebar summary list: table "data" of period rows by
// resource ("Res" 钢筋 in kg, 混凝土 in m3) with running totals.
QVTModel createConcreteRebarSummaryModel(QVTTable *data);
// Two rows per period in time order with the running plan, real and
// real-minus-plan totals of each resource; then ordered by "Res".
void fillConcreteRebarSummary(QVTTable table, PeriodQuantityMap totals);

} // namespace curves
