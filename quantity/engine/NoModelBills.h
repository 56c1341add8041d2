#pragma once
// Bills related to schedule tasks without model elements (no_model_bill):
// their quantities, norm items, measure costs and resources for a date
// range, the no-model amount of a task, and the tasks that have such bills.
#include <MeasureCosts.h>
#include <QDate>
#include <QMap>
#include <QString>
#include <QVTRecord.h>
#include <QVTRecordList.h>

struct NoModelBillEntry
{
    quint64 bqItemSumId = 0;
    quint64 bqItemId = 0;
    QString code, wbs, name, feature, unit, type;
    double quantity = 0.0;
    double modelQuantity = 0.0;
    double price = 0.0;
    double total = 0.0;
    bool noModelFlag = true;
};

struct NoModelNormEntry
{
    quint64 normItemQuantitySumId = 0;
    quint64 normItemQuantitySumPid = 0;
    quint64 bqItemId = 0;
    quint64 bqItemSumId = 0;
    QString code, name, unit;
    double usage = 0.0;
    double quantity = 0.0;
    double price = 0.0;
    double modelQuantity = 0.0;
    double total = 0.0;
    bool noModelFlag = true;
};

struct NoModelResourceEntry
{
    quint64 resourceId = 0;
    quint64 parentId = 0;
    quint64 billId = 0;
    quint64 normItemId = 0;
    bool hasRatio = false;
    QString code, resType, name, specification, unit;
    int costType = 0;
    double quantity = 0.0;
    double marketPrice = 0.0;
    double amount = 0.0;
};

// budget_file_id -> item id -> entry.
template <class Entry>
using NoModelMap = QMap<quint64, QMap<quint64, Entry>>;
using NoModelBillMap = NoModelMap<NoModelBillEntry>;
using NoModelNormMap = NoModelMap<NoModelNormEntry>;
using NoModelMeasureMap = NoModelMap<MeasureCostEntry>;
using NoModelResourceMap = NoModelMap<NoModelResourceEntry>;

// Tasks whose plan or actual dates overlap [from, to].
QString taskDateOverlapFilter(const QDate &from, const QDate &to);

// Mode 1: working days of the task inside the range over its working
// days, times the quantity; mode 2: the whole quantity; otherwise 0.
// planOrActual 1 reads plan dates, other values actual dates.
double quantityShareInRange(int mode, const QDate &from, const QDate &to, double quantity, const QVTRecord &task,
                            int planOrActual);

void collectNoModelBillQuantities(NoModelBillMap &bills, NoModelNormMap &norms, const QDate &from, const QDate &to,
                                  int planOrActual);
void collectNoModelMeasureCosts(NoModelMeasureMap &measures, const QDate &from, const QDate &to);
// The resources of one bill item for the quantity of its first relation.
void collectNoModelBillResources(NoModelResourceMap &resources, const QVTRecord &bill);
// The resources of every relation, each for its own current_quantity.
void collectAllNoModelBillResources(NoModelResourceMap &resources);

// The measure cost of one relation (the percent rule applies).
double noModelMeasureCost(const QVTRecord &relation);
double noModelTaskAmount(const QVTRecord &task);
bool hasNoModelBills(const QVTRecord &task);

// A new unbound list: the task of every relation, once per relation.
QVTRecordList tasksWithNoModelBills();
QVTRecordList noModelBillTasks();

// The mixture components of the resource, depth first; a resource already
// on the path is not followed again, so cyclic mixtures end.
void collectMixtureComponents(const QVTRecord &resource, QVTRecordList &out);
