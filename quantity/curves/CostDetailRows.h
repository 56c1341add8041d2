#pragma once
// Rows of the fund detail: period, bill item and element rows of the
// cost-data relations, booked per day or at the start date and summed up
// the tree. Headless: it works on the detail table "data".
#include "CostData.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

namespace curves {

// A new in-memory model with database "DB" and the detail table "data"
// (a tree through parentId).
QVTModel createDetailModel(QVTTable *data);
// The summary-list model: database "DB" with table "data".
QVTModel createSummaryModel(QVTTable *data);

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
    int position = 0;
    int edoRelationCount = 0;
};

// The bill item row's name text.
QString billItemName(const QVTRecord &billItem);
// bqquantity / quantity; 0 when the quantity is 0.
double billScale(double budgetQuantity, double billQuantity);

void spreadDetailAmount(DetailContext &context, const QDate &start, const QDate &end, const QString &column);
void addDetailAmount(DetailContext &context, const QString &label, double amount, const QString &column);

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
void rollUpDetail(QVTTable table);

} // namespace curves
