/*
 * Finds the concrete and rebar quantities of each task's elements and spreads them over time
 * periods for curves. collectConcreteRebar() indexes both relation tables once by element and
 * keeps the matching rows per task. concreteRebarPeriods() sums these entries, scales them by each
 * element's percentage and divides them over the planned and the real dates. concreteRebarPoints()
 * turns the period totals into four series, either per period or running. The entries must come
 * from the same tasks, since task ids link the steps.
 */
#include "ConcreteRebar.h"

#include "CostData.h"
#include "CurvePeriods.h"

#include <EngineProgress.h>

#include <QHash>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>

namespace curves {

namespace {

const QString kValue = QStringLiteral("quantity_value");

bool concreteType(int type)
{
    return type == 1019 || type == 1039 || type == 1021;
}

double sumValues(const QMap<quint64, QVTRecord> &relations, double ratio)
{
    double sum = 0.0;
    for (const QVTRecord &r : relations)
        sum += r.asFloat(kValue) * ratio;
    return sum;
}

// What the upper-cased code of a relation row is.
enum CodeKind : quint8 {
    // The kinds are bits because one code can have several: "QHJDTJ" is a listed strip code and
    // contains "TJ", which gives 1 | 2 = 3, while "TOTAL_WEIGHT" gives 4.
    PostCastStrip = 1,
    HoldsTJ = 2,
    TotalWeight = 4,
};

quint8 codeKind(const QString &upperCode)
{
    return quint8((isPostCastStripCode(upperCode) ? PostCastStrip : 0) |
                  (upperCode.contains(QLatin1String("TJ")) ? HoldsTJ : 0) | (keptRebarCode(upperCode) ? TotalWeight : 0));
}

// One relation table: its rows by edo_id (positions in table order) and the
// kind of every row's code. Only positions and kinds are held, so that the
// rows no task keeps are never copied and nothing large is left to free.
struct RelationRows
{
    QVTTable table;
    QHash<quint64, QVector<int>> rowsOfElement;
    QVector<quint8> kinds;

    // A null table or one without edo_id leaves the index empty, so each element lookup misses.
    RelationRows(const QVTTable &t, EngineProgress *progress) : table(t)
    {
        if (t.isNull())
            return;
        const QVTFieldSchemas fields = t.tableSchema().fieldSchemas();
        const int edo = fields.indexOf(QStringLiteral("edo_id"));
        const int code = fields.indexOf(QStringLiteral("quantity_code"));
        if (edo < 0)
            return;
        kinds.resize(t.recordCount());
        for (int i = 0; i < t.recordCount(); ++i) {
            const QVTRecord r = t.records(i);
            rowsOfElement[r.asUInt64(edo)].append(i);
            // Without a quantity_code field the kinds stay 0 from resize(), and no row passes a
            // filter later.
            if (code >= 0)
                kinds[i] = codeKind(r.asString(code).toUpper());
            // Pulses at rows 0, 1024, 2048 and so on, which keeps the cost of progress reports
            // low.
            if (progress && (i & 1023) == 0)
                progress->pulse();
        }
    }

    // The element's rows whose code kind passes, by record id.
    template <typename Keep>
    QMap<quint64, QVTRecord> kept(const QVector<int> &rows, Keep keep) const
    {
        // Keyed by record id, so the rows come out in id order, and of two rows with the same id
        // the later one stays.
        QMap<quint64, QVTRecord> out;
        for (int i : rows)
            if (keep(kinds.at(i))) {
                const QVTRecord r = table.records(i);
                out.insert(r.id64(), r);
            }
        return out;
    }
};

} // namespace

// Compares whole codes and expects upper case; a longer code that merely contains a listed one is
// not a match.
bool isPostCastStripCode(const QString &upperCode)
{
    static const QStringList codes = {QStringLiteral("LLHJDTJ"),  QStringLiteral("ZCTHJDTJ"), QStringLiteral("QLHJDTJ"),
                                      QStringLiteral("LXBHJDTJ"), QStringLiteral("ZDHJDTJ"),  QStringLiteral("JCLHJDTJ"),
                                      QStringLiteral("TJHJDTJ"),  QStringLiteral("FBJCHJDTJ"), QStringLiteral("QHJDTJ"),
                                      QStringLiteral("LHJDTJ"),   QStringLiteral("XJBHJDTJ")};
    return codes.contains(upperCode);
}

// The element type decides first, then the Material property. The material pointer must not be
// null; it is cleared at once and filled only when the type did not decide, so a type match
// returns true with an empty material. A property that names no concrete is still handed back
// along with false.
bool concreteElement(const Edo *edo, QString *material)
{
    material->clear();
    if (!edo)
        return false;
    if (concreteType(edo->elementTypeID()))
        return true;
    const auto found = edo->getProperty().constFind(QStringLiteral("Material"));
    if (found == edo->getProperty().constEnd())
        return false;
    *material = found->value;
    return material->contains(QStringLiteral("砼")) || material->contains(QStringLiteral("混凝土"));
}

bool keptRebarCode(const QString &upperCode)
{
    return upperCode == QLatin1String("TOTAL_WEIGHT");
}

// Each table is read once up front, so that a task element costs only two hash lookups instead of
// a search through the tables.
TaskResEntries collectConcreteRebar(const QVTRecordList &tasks, const QVTTable &concreteRelations,
                                    const QVTTable &rebarRelations, EdoManager *manager, EngineProgress *progress)
{
    TaskResEntries out;
    const RelationRows concrete(concreteRelations, progress);
    const RelationRows rebar(rebarRelations, progress);
    forEachTaskElement(tasks, manager, progress, [&](const QVTRecord &task, Edo *edo) {
        const auto c = concrete.rowsOfElement.constFind(edo->edoID());
        const auto r = rebar.rowsOfElement.constFind(edo->edoID());
        // Elements without rows in either table get no entry. One whose rows all fail the filters
        // below still gets an entry, with empty maps that add 0.
        if (c == concrete.rowsOfElement.constEnd() && r == rebar.rowsOfElement.constEnd())
            return;
        ElementResEntry entry;
        entry.edo = edo;
        entry.isConcrete = concreteElement(edo, &entry.material);
        const int type = edo->elementTypeID();
        const bool isConcrete = entry.isConcrete;
        if (c != concrete.rowsOfElement.constEnd())
            entry.concreteRelations = concrete.kept(*c, [&](quint8 kind) {
                // For type 1063 a strip code passes even if the element does not count as
                // concrete; any other code containing "TJ" needs a concrete element.
                return (type == 1063 && (kind & PostCastStrip)) || (isConcrete && (kind & HoldsTJ));
            });
        if (r != rebar.rowsOfElement.constEnd())
            entry.rebarRelations = rebar.kept(*r, [](quint8 kind) { return (kind & TotalWeight) != 0; });
        out[task.id64()].append(entry);
    });
    return out;
}

// Each element's rows are scaled by its own percentage, or by 1 without an element: values 10 and
// 6 at 0.5 add 8.
double taskConcrete(const QVector<ElementResEntry> &entries)
{
    double sum = 0.0;
    for (const ElementResEntry &e : entries)
        sum += sumValues(e.concreteRelations, double(e.edo ? e.edo->getPercent() : 1.0f));
    return sum;
}

double taskRebar(const QVector<ElementResEntry> &entries)
{
    double sum = 0.0;
    for (const ElementResEntry &e : entries)
        sum += sumValues(e.rebarRelations, double(e.edo ? e.edo->getPercent() : 1.0f));
    return sum;
}

// Adds one task's quantities to the planned or the real side of each period. An invalid start or
// end adds nothing, so a task with only one usable pair of dates counts on that side alone.
void spreadConcreteRebar(PeriodQuantityMap &totals, bool plan, double concrete, double rebar, const QDate &start,
                         const QDate &end, int computeMode, int dateType, const QDate &rangeStart,
                         const QDate &rangeEnd)
{
    if (!start.isValid() || !end.isValid())
        return;
    // The callback gets a period key and the divisor: 12 of concrete with parts = 3 adds 4 to that
    // period, on top of what earlier tasks left there.
    spreadOverPeriods(start, end, computeMode, dateType, rangeStart, rangeEnd, [&](const QString &key, double parts) {
        PeriodQuantities &q = totals[key];
        (plan ? q.planConcrete : q.realConcrete) += concrete / parts;
        (plan ? q.planRebar : q.realRebar) += rebar / parts;
    });
}

PeriodQuantityMap concreteRebarPeriods(const QVTRecordList &tasks, const TaskResEntries &entries, int computeMode,
                                       int dateType, const QDate &rangeStart, const QDate &rangeEnd)
{
    PeriodQuantityMap totals;
    for (int i = 0; i < tasks.count(); ++i) {
        const QVTRecord task = tasks.at(i);
        const TaskDates dates = taskDates(task);
        if (!dates.hasPlan() && !dates.hasReal())
            continue;
        const QVector<ElementResEntry> list = entries.value(task.id64());
        if (list.isEmpty())
            continue;
        const double concrete = taskConcrete(list), rebar = taskRebar(list);
        // The full quantity goes to both sides, once over the planned and once over the real
        // dates; the two are alternatives for comparison and are never added together here.
        spreadConcreteRebar(totals, true, concrete, rebar, dates.planStart, dates.planEnd, computeMode, dateType,
                            rangeStart, rangeEnd);
        spreadConcreteRebar(totals, false, concrete, rebar, dates.realStart, dates.realEnd, computeMode, dateType,
                            rangeStart, rangeEnd);
    }
    return totals;
}

// The series are 0 planned concrete, 1 real concrete, 2 planned rebar and 3 real rebar, in the
// order of own[].
ConcreteRebarPoints concreteRebarPoints(const PeriodQuantityMap &totals, bool cumulative)
{
    ConcreteRebarPoints out;
    double running[4] = {0, 0, 0, 0};
    // Running sums depend on the order of the periods, hence the ordered keys: 5 and then 3 give
    // the points 5 and 8 when cumulative, else 5 and 3.
    for (const QString &key : orderedKeys(totals.keys())) {
        const PeriodQuantities q = totals.value(key);
        const double own[4] = {q.planConcrete, q.realConcrete, q.planRebar, q.realRebar};
        for (int s = 0; s < 4; ++s) {
            running[s] += own[s];
            out.series[s].append({key, cumulative ? running[s] : own[s]});
        }
    }
    return out;
}

} // namespace curves
