#pragma once
// The cost-data source of the resource curve: per task, the related
// elements with the relation records that make the concrete (volumes, m3)
// and the rebar (weights, kg) curves. Headless.
#include <Edo.h>

#include <QDate>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVector>

class EdoManager;
class EngineProgress;

struct ElementResEntry
{
    Edo *edo = nullptr;
    bool isConcrete = false;
    // The element's "Material" text; empty when it was not read.
    QString material;
    QMap<quint64, QVTRecord> concreteRelations;
    QMap<quint64, QVTRecord> rebarRelations;
};

// Task record id -> its entries in the order they were added.
using TaskResEntries = QMap<quint64, QVector<ElementResEntry>>;

// The four sums of one period.
struct PeriodQuantities
{
    double planConcrete = 0.0, realConcrete = 0.0, planRebar = 0.0, realRebar = 0.0;
};
// Period key (cost-data keys) -> its sums.
using PeriodQuantityMap = QMap<QString, PeriodQuantities>;

namespace curves {

// One of the eleven post-cast strip volume codes (upper case).
bool isPostCastStripCode(const QString &upperCode);

// The concrete flag: types 1019, 1039 and 1021, else a "Material" naming
// 砼 or 混凝土; material gets the "Material" text when it was read.
bool concreteElement(const Edo *edo, QString *material);
// Codes compared in upper case: a concrete relation is kept for the
// post-cast strip codes of type 1063 or, on concrete, a code holding "TJ";
// a rebar relation for TOTAL_WEIGHT.
bool keptRebarCode(const QString &upperCode);

// Each task gets one entry per element (and per child) that has relation
// records under its own id, with the kept ones; also when none is kept. Tasks whose display plan has
// plan_type 2, unknown elements and the site-layout types are left out.
TaskResEntries collectConcreteRebar(const QVTRecordList &tasks, const QVTTable &concreteRelations,
                                    const QVTTable &rebarRelations, EdoManager *manager,
                                    EngineProgress *progress = nullptr);

// quantity_value times the element's cut ratio over the task's kept
// concrete relations (m3) and rebar relations (kg).
double taskConcrete(const QVector<ElementResEntry> &entries);
double taskRebar(const QVector<ElementResEntry> &entries);

// Books a task's concrete (m3) and rebar (kg) of start..end into the plan
// or real sums as the cost-data curve spreads amounts (nothing when either
// date is invalid).
void spreadConcreteRebar(PeriodQuantityMap &totals, bool plan, double concrete, double rebar, const QDate &start,
                         const QDate &end, int computeMode, int dateType, const QDate &rangeStart,
                         const QDate &rangeEnd);

// The period sums of the tasks: each task with both plan dates or both real
// dates and entries spreads its quantities over each dated side.
PeriodQuantityMap concreteRebarPeriods(const QVTRecordList &tasks, const TaskResEntries &entries, int computeMode,
                                       int dateType, const QDate &rangeStart, const QDate &rangeEnd);

// The points of the four series (plan concrete, real concrete, plan rebar,
// real rebar) in period order, labelled by the period key; cumulative gives
// running sums.
struct ConcreteRebarPoints
{
    QVector<QPair<QString, double>> series[4];
};
ConcreteRebarPoints concreteRebarPoints(const PeriodQuantityMap &totals, bool cumulative);

} // namespace curves
