// The resource curve, two measures in one run, each with the ratio it is
// judged by:
// 1. The curve settings' resource collection over the chains of all tasks
//    of the quantity engine's generated model (10^4 tasks, 10^5 elements,
//    10^6 bill-scope and relation rows) with 5·10^4 norm items, 2·10^5
//    budget usages and 3·10^3 resources (mixtures, one of them cyclic),
//    against plain SQLite collecting the same distinct six-value keys
//    (goal <= 3, at most 3 s), with the longest gap between progress
//    showings (goal <= 50 ms). The key sets agree. The engine's first
//    collection is judged against SQLite's first.
// 2. The budget resource summaries by week over three years for 40
//    dimensions: the engine's UNION ALL statement against SQLite running
//    the same statement on copies of ScheduleInfo and ScheduleBQRes (goal
//    <= 2), on each side's first call and warm (the median of three
//    calls after it); the summed quantities agree to 1e-9. The whole
//    rebuild (zero rows, summary, running totals, roll-up) is printed as
//    well.
// Every figure with a goal prints met / not met beside it.
// Pass a scale (default 1) to shrink the data set.
#include <BenchTiming.h>
#include <EdoIndex.h>
#include <EngineProgress.h>
#include <MessageBoxes.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <QuantityBenchModel.h>
#include <ResourceChoices.h>
#include <ResourceDimensions.h>
#include <ResourcePeriodSummary.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QVTDatabase.h>
#include <QVTDates.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

using namespace quantitydata;

namespace {

using benchtiming::firstAndWarm;
using benchtiming::timed;
using benchtiming::verdict;

// Runs one or more semicolon-separated statements. A failure prints SQLite's message and ends the
// process with code 2, so callers carry on without checking a result.
void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
        std::exit(2);
    }
}

// Rows of a table's fields into a new SQLite table of the same columns
// (integers as 64-bit, others as reals or texts); not timed.
void copyTable(sqlite3 *db, const QVTTable &t, const char *name, std::initializer_list<const char *> fields,
               const std::function<bool(const QVTRecord &)> &keep = {})
{
    // Both lists follow the order of fields, so the nth bound value lands in the nth column.
    QStringList cols, marks;
    for (const char *f : fields) {
        cols << QLatin1String(f);
        marks << QStringLiteral("?");
    }
    // The columns are declared without a type, so SQLite applies no conversion and each value
    // keeps the storage class it is bound with. Ids stay integers on both sides of the later
    // joins.
    exec(db, QStringLiteral("create table %1(%2)").arg(QLatin1String(name), cols.join(QLatin1Char(','))).toUtf8());
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       QStringLiteral("insert into %1 values(%2)").arg(QLatin1String(name), marks.join(QLatin1Char(',')))
                           .toUtf8()
                           .constData(),
                       -1, &st, nullptr);
    // One transaction spans all the inserts; otherwise every row would be committed on its own.
    exec(db, "begin");
    for (int i = 0; i < t.recordCount(); ++i) {
        const QVTRecord r = t.records(i);
        // An empty keep copies every row.
        if (keep && !keep(r))
            continue;
        // SQLite numbers statement parameters from 1, not 0.
        int c = 1;
        for (const char *f : fields) {
            // Null is tested before the type, so a missing value arrives as SQL NULL, which the
            // coalesce on manual_flag counts on. Whatever is neither text nor double goes in as an
            // integer; a boolean flag becomes 0 or 1 and can stand alone as a condition in the
            // where clause.
            const QVariant v = r.asVariant(QLatin1String(f));
            if (r.isNull(QLatin1String(f)))
                sqlite3_bind_null(st, c);
            else if (v.type() == QVariant::String) {
                const QByteArray b = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes. That is required
                // because b is destroyed at the end of this branch, before the statement is
                // stepped.
                sqlite3_bind_text(st, c, b.constData(), b.size(), SQLITE_TRANSIENT);
            } else if (v.type() == QVariant::Double)
                sqlite3_bind_double(st, c, v.toDouble());
            else
                sqlite3_bind_int64(st, c, v.toLongLong());
            ++c;
        }
        sqlite3_step(st);
        // A reset does not clear the bindings, but each field is bound again for the next row, so
        // no value carries over.
        sqlite3_reset(st);
    }
    exec(db, "commit");
    sqlite3_finalize(st);
}

// Appends a new row with the given id and returns it. Callers set the remaining fields after the
// append, which relies on the returned record still referring to the row in the table.
QVTRecord addRow(QVTTable t, quint64 id)
{
    QVTRecord r = t.newRecord();
    r.setID64(id);
    t.append(r);
    return r;
}

// The consult chain of the measure: 3·10^3 resources, 5·10^4 norm items
// over the bill items, 4 budget usages each, 100 mixtures of two
// components and one cycle.
void widenConsultChain(QVTDatabase consult, int bills, double scale)
{
    // The fixed seed makes the engine draw the same numbers on every run, so figures from
    // different runs refer to the same links.
    std::mt19937 rng(67);
    QVTTable resources = consult.findTable(QStringLiteral("resource"));
    // At least 60 resources are asked for however small the scale: 0.01 would give 30 and is
    // raised to 60.
    const int resourceCount = std::max(60, int(3000 * scale));
    // Numbering continues from the row count, so the rows already there are taken to hold the ids
    // from 1 up to that count. If there are already enough, the loop adds nothing.
    const int first = resources.recordCount() + 1;
    for (int id = first; id <= resourceCount; ++id) {
        QVTRecord r = addRow(resources, quint64(id));
        r.setAsString(QStringLiteral("code"), QStringLiteral("R%1").arg(id));
        // Types cycle through 1 to 8: id 8 gets type 8 and id 9 gets type 1 again.
        r.setAsInteger(QStringLiteral("type"), (id - 1) % 8 + 1);
        // Names repeat every 700 ids, so 1 and 701 share a name and differ by code. Every third id
        // has no specification.
        r.setAsString(QStringLiteral("name"), QStringLiteral("资源%1").arg(id % 700));
        r.setAsString(QStringLiteral("specification"), id % 3 ? QStringLiteral("S%1").arg(id % 11) : QString());
        r.setAsString(QStringLiteral("unit"), QStringLiteral("t"));
        // Prices are multiples of a quarter, which a double holds exactly, so no rounding can make
        // the keys of the two sides differ.
        r.setAsFloat(QStringLiteral("market_price"), (id % 97) * 0.25);
    }
    QVTTable ratios = consult.findTable(QStringLiteral("resource_mixture_ratio"));
    quint64 ratioId = 1000;
    for (int m = 0; m < 100; ++m)
        for (int c = 0; c < 2; ++c) {
            // The mixtures are resources 100 to 199. A component is drawn from all ids, so it can
            // be a mixture itself, and the collection has to follow components to any depth.
            QVTRecord r = addRow(ratios, ratioId++);
            r.setAsUInt64(QStringLiteral("resource_id"), quint64(100 + m));
            r.setAsUInt64(QStringLiteral("mixture_resource_id"), quint64(1 + rng() % quint32(resourceCount)));
            r.setAsFloat(QStringLiteral("usage"), 0.5);
        }
    // This row leads from resource 7 to resource 2; the loop closes through a path from 2 back to
    // 7 among the table's other rows. A collection that did not remember visited ids would never
    // finish on it.
    QVTRecord cycle = addRow(ratios, ratioId++);
    cycle.setAsUInt64(QStringLiteral("resource_id"), 7);
    cycle.setAsUInt64(QStringLiteral("mixture_resource_id"), 2);
    QVTTable norms = consult.findTable(QStringLiteral("norm_item"));
    QVTTable usages = consult.findTable(QStringLiteral("budget_usage"));
    const int normCount = int(50000 * scale);
    quint64 usageId = 10000000;
    for (int n = 0; n < normCount; ++n) {
        const quint64 id = 10000000 + quint64(n);
        QVTRecord r = addRow(norms, id);
        // Norm items go round the bill items in turn: with 1000 bills, n = 999 belongs to item
        // 1000 and n = 1000 to item 1 again. bills must be above zero for the remainder; main
        // passes at least 2.
        r.setAsUInt64(QStringLiteral("bqitem_id"), quint64(1 + n % bills));
        r.setAsFloat(QStringLiteral("usage"), 1.0);
        for (int u = 0; u < 4; ++u) {
            QVTRecord use = addRow(usages, usageId++);
            use.setAsUInt64(QStringLiteral("norm_item_id"), id);
            // Draws are independent, so many usages name the same resource and the collection has
            // to drop the repeats.
            use.setAsUInt64(QStringLiteral("resource_id"), quint64(1 + rng() % quint32(resourceCount)));
            use.setAsFloat(QStringLiteral("usage"), 0.5);
        }
    }
}

// Builds the engine's side of the comparison. The set hides duplicate rows, so the size printed
// for it can be lower than the row count of the table.
QSet<QString> choiceKeys(const QVTTable &t)
{
    QSet<QString> keys;
    for (int i = 0; i < t.recordCount(); ++i)
        keys.insert(resourceDimensionKey(t.records(i)));
    return keys;
}

// Walks from the task links through bill scopes, bill items and norm items to the used resources,
// then adds mixture components recursively. It has no filter on tasks, which matches the engine's
// side because main hands over every row of the schedule.
QSet<QString> sqliteKeys(sqlite3 *db)
{
    // A link with manual_flag 3 is left out, while a null flag counts as 0 and stays in. The
    // recursive part uses union, not union all: an id already in comp is not followed again, which
    // is what ends the recursion on a cycle.
    const char *sql =
        "with recursive bills(b) as (select distinct r.ht_bqitem_id from schedule_edo t "
        "join bill_scope_edo e on e.edo_id = t.edo_id and coalesce(e.manual_flag, 0) <> 3 "
        "join bill_scope s on s.id = e.bill_scope_id join bill_scope_relate r on r.bill_scope_id = s.id "
        "join bqitem q on q.id = r.ht_bqitem_id), "
        "used(id) as (select u.resource_id from bills join norm_item n on n.bqitem_id = bills.b "
        "join budget_usage u on u.norm_item_id = n.id), "
        "comp(id) as (select id from used union select m.mixture_resource_id from comp "
        "join resource_mixture_ratio m on m.resource_id = comp.id) "
        "select distinct code, type, name, specification, unit, market_price from resource "
        "where id in (select id from comp)";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QSet<QString> keys;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // A NULL column gives a null pointer, which fromUtf8 turns into a null string. The column
        // numbers follow the select list: code, type, name, specification, unit, price.
        auto text = [st](int c) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))); };
        keys.insert(dimensionKey(text(0), sqlite3_column_int(st, 1), text(2), text(3), text(4),
                                 sqlite3_column_double(st, 5)));
    }
    sqlite3_finalize(st);
    return keys;
}

// The week statement of the budget resources in SQLite's dialect, over the
// copies "info" and "bq".
QString sqliteWeekStatement(const QDate &from, const QDate &to)
{
    // One template serves planned and real dates: %2 is the column prefix, %5 the flag's name, %3
    // and %4 the day bounds. The start is exclusive and the end inclusive. ord puts the periods in
    // sequence as one number: week 5 of 2024 gives 202405, which sorts before week 12 with 202412.
    const QString half = QStringLiteral(
        "select %1 as Type, DimensionID, i.%2Week as Week, i.%2Year as Year, "
        "cast(i.%2Year as text) || '年' || cast(i.%2Week as text) || '周' as NodeText, sum(Quantity) as value, "
        "(i.%2Year * 100 + i.%2Week) as ord from bq join info i on i.ScheduleInfoID = bq.ScheduleInfoID "
        "where i.IsCalced and i.%2Date > %3 and i.%2Date <= %4 and i.IsHas%5Date "
        "group by DimensionID, Year, Week, Type");
    // Fixed notation keeps the day numbers free of exponents, so they can be placed in the
    // statement as plain literals.
    const QString a = QString::number(qvt::dateToDayNumber(from), 'f', 6);
    const QString b = QString::number(qvt::dateToDayNumber(to), 'f', 6);
    return half.arg(QStringLiteral("1"), QStringLiteral("P"), a, b, QStringLiteral("Plan")) +
           QStringLiteral(" union all ") + half.arg(QStringLiteral("2"), QStringLiteral("R"), a, b, QStringLiteral("Real"));
}

using Sums = std::map<std::tuple<qint64, int, int>, double>; // (dimension, order, type) -> value

// Reads the result by position: 1 is the dimension, 6 the order number, 0 the type and 5 the sum.
// The statement is prepared inside the call, so the measured SQLite time includes parsing it and
// filling the map.
Sums sqliteSums(sqlite3 *db, const QString &statement)
{
    Sums out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out[{sqlite3_column_int64(st, 1), sqlite3_column_int(st, 6), sqlite3_column_int(st, 0)}] +=
            sqlite3_column_double(st, 5);
    sqlite3_finalize(st);
    return out;
}

// Folds the engine's rows into the same keys as sqliteSums, this time by column name. It runs
// outside the timed calls.
Sums engineSums(const QVTTable &rows)
{
    Sums out;
    for (int i = 0; i < rows.recordCount(); ++i) {
        const QVTRecord r = rows.records(i);
        out[{r.asInt64(QStringLiteral("DimensionID")), r.asInteger(QStringLiteral("Order")),
             r.asInteger(QStringLiteral("Type"))}] += r.asFloat(QStringLiteral("Value"));
    }
    return out;
}

} // namespace

// Builds the data first, then lets the engine work before the tables are copied to SQLite, so both
// sides see the same rows. The second measure reuses the database of the first.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setMessageBoxesUnattended(true);
    QuantityBenchModel generated(argc, argv, 1.0, 3 * 365 + 1, 67);
    generated.generate();
    QuantityWorkspace &space = generated.space;
    // The widening must come before both the collection and the copying, since the two sides read
    // these consult tables.
    widenConsultChain(space.consultDb, std::max(generated.size.bills, 2), generated.scale);
    allEdoIndex().rebuildAllEdoIndex();
    QVTTable schedule = space.mainDb.findTable(QStringLiteral("schedule"));
    // Every task gets the same state. The copied task links carry no state column, so the SQLite
    // statement could not tell tasks apart by it.
    for (int i = 0; i < schedule.recordCount(); ++i)
        schedule.records(i).setAsInteger(QStringLiteral("relate_state"), 1);
    const QVTRecordList tasks = schedule.createRecordList();

    // --- 1. collectResources -------------------------------------------------
    QVTTable choices = curves::createResourceChoiceTable();
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    int lastValue = 0, gapAfter = 0, gapMaximum = 0;
    // True while a showing is on display; it keeps the wait before the first showing from counting
    // as a gap.
    bool open = false;
    EngineProgress::setObserver([&](const QString &, int value, int maximum) {
        const qint64 now = clock.nsecsElapsed();
        // The gap runs between two successive showings. With values 1, 2 and 3 shown at 0, 20 and
        // 90 ms, the longest gap is 70 ms and gapAfter is 2.
        if (open && now - last > longestGap) {
            longestGap = now - last;
            gapAfter = lastValue;
            gapMaximum = maximum;
        }
        // A negative value marks the end of a showing: the time up to it still counts, the time
        // after it does not.
        open = value >= 0;
        last = now;
        lastValue = value;
    });
    // The observer reads this clock, so it has to run before the collection shows any progress.
    clock.start();
    const double collect = timed([&] {
        EngineProgress progress;
        curves::collectResourceChoices(tasks, choices, &progress);
    });
    // The observer refers to local variables of main and would go on updating the longest gap
    // during the later steps, so it is removed as soon as the first collection is done.
    EngineProgress::setObserver(nullptr);
    // The same table is passed again, so the keys compared below are the ones it holds after both
    // runs.
    const double collectAgain = timed([&] { curves::collectResourceChoices(tasks, choices, nullptr); });

    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    copyTable(db, space.mainDb.findTable(QStringLiteral("schedule_edo")), "schedule_edo", {"schedule_id", "edo_id"});
    copyTable(db, space.consultDb.findTable(QStringLiteral("bill_scope_edo")), "bill_scope_edo",
              {"bill_scope_id", "edo_id", "manual_flag"});
    copyTable(db, space.consultDb.findTable(QStringLiteral("bill_scope")), "bill_scope", {"id"});
    copyTable(db, space.consultDb.findTable(QStringLiteral("bqitem")), "bqitem", {"id"});
    copyTable(db, space.consultDb.findTable(QStringLiteral("bill_scope_relate")), "bill_scope_relate",
              {"bill_scope_id", "ht_bqitem_id"});
    copyTable(db, space.consultDb.findTable(QStringLiteral("norm_item")), "norm_item", {"id", "bqitem_id"});
    copyTable(db, space.consultDb.findTable(QStringLiteral("budget_usage")), "budget_usage",
              {"norm_item_id", "resource_id"});
    copyTable(db, space.consultDb.findTable(QStringLiteral("resource")), "resource",
              {"id", "code", "type", "name", "specification", "unit", "market_price"});
    copyTable(db, space.consultDb.findTable(QStringLiteral("resource_mixture_ratio")), "resource_mixture_ratio",
              {"resource_id", "mixture_resource_id"});
    // The indexes come after the bulk load and cover the columns that the joins look up. An
    // untyped id column is not SQLite's row id, so bill_scope and bqitem need an index as well.
    exec(db, "create index se on bill_scope_edo(edo_id); create index sr on bill_scope_relate(bill_scope_id); "
             "create index ni on norm_item(bqitem_id); create index bs on bill_scope(id); create index bi on bqitem(id); create index bu on budget_usage(norm_item_id); "
             "create index mx on resource_mixture_ratio(resource_id)");
    QSet<QString> oracle;
    const benchtiming::FirstAndWarm sqlCollect = firstAndWarm(2, [&] { oracle = sqliteKeys(db); });
    const QSet<QString> mine = choiceKeys(choices);
    std::printf("collectResources over %d tasks: %.0f ms (again without progress %.0f ms), %d resources listed\n",
                tasks.count(), collect, collectAgain, choices.recordCount());
    std::printf("  SQLite collecting the same distinct keys: first %.0f ms, warm %.0f ms\n", sqlCollect.first,
                sqlCollect.warm);
    // The lower bound of a microsecond keeps the ratio finite when SQLite's time rounds to zero.
    // The gap is converted from nanoseconds to milliseconds.
    const double collectRatio = collect / std::max(sqlCollect.first, 1e-3), gapMs = double(longestGap) / 1e6;
    std::printf("  first calls: ratio %.2f (goal <= 3: %s), time %.0f ms (goal <= 3000: %s), longest progress gap "
                "%.1f ms after step %d of %d (goal <= 50: %s)\n",
                collectRatio, verdict(collectRatio <= 3), collect, verdict(collect <= 3000), gapMs, gapAfter,
                gapMaximum, verdict(gapMs <= 50));
    std::printf("  keys agree: %s (%d here, %d in SQLite)\n", mine == oracle ? "yes" : "NO", int(mine.size()),
                int(oracle.size()));

    // --- 2. budget resource summaries by week --------------------------------
    PXMScheduleChartCalcToolkit kit;
    QVTTable dims = kit.model().tableByName(QStringLiteral("Dimension"));
    const QVTTable resources = space.consultDb.findTable(QStringLiteral("resource"));
    QVector<quint64> groups;
    for (int g = 0; g < 4; ++g) {
        QVTRecord group = dims.newRecord();
        group.setAsString(QStringLiteral("Name"), QStringLiteral("曲线%1").arg(g));
        dims.append(group);
        groups << group.id64();
    }
    // Each dimension takes over the six values that make up a resource's key and hangs under one
    // of the four groups in turn: i = 5 goes to the second group, and 40 dimensions give ten to
    // each.
    for (int i = 0; i < std::min(40, resources.recordCount()); ++i) {
        const QVTRecord r = resources.records(i);
        QVTRecord m = dims.newRecord();
        m.setAsUInt64(QStringLiteral("DimensionPID"), groups[i % 4]);
        m.setAsString(QStringLiteral("Code"), r.asString(QStringLiteral("code")));
        m.setAsInteger(QStringLiteral("Type"), r.asInteger(QStringLiteral("type")));
        m.setAsString(QStringLiteral("Name"), r.asString(QStringLiteral("name")));
        m.setAsString(QStringLiteral("Spec"), r.asString(QStringLiteral("specification")));
        m.setAsString(QStringLiteral("Unit"), r.asString(QStringLiteral("unit")));
        m.setAsFloat(QStringLiteral("MarketPrice"), r.asFloat(QStringLiteral("market_price")));
        dims.append(m);
    }
    // These calls come before the summary because it draws on the ScheduleInfo and ScheduleBQRes
    // tables of the kit's model.
    kit.preCalcResources();
    kit.setDateRange(generated.data.firstDay(), generated.data.lastDay());
    kit.calcToDate(generated.data.lastDay());
    // The period excludes its start day, so it begins one day early; otherwise rows dated on the
    // first day would drop out.
    const QDate from = generated.data.firstDay().addDays(-1), to = generated.data.lastDay();
    const double rebuild =
        timed([&] { curves::rebuildBudgetResourceSummary(kit.model(), from, to, 2, curves::resourceBudgetType()); });
    const QVTTable summary = kit.model().tableByName(QStringLiteral("ScheduleBQResSummary"));

    copyTable(db, kit.model().tableByName(QStringLiteral("ScheduleInfo")), "info",
              {"ScheduleInfoID", "IsCalced", "IsHasPlanDate", "PDate", "PYear", "PWeek", "IsHasRealDate", "RDate",
               "RYear", "RWeek"});
    copyTable(db, kit.model().tableByName(QStringLiteral("ScheduleBQRes")), "bq",
              {"DimensionID", "ScheduleInfoID", "Quantity"});
    exec(db, "create index bqi on bq(ScheduleInfoID)");
    // The period kind 2 stands for weeks and must match both the rebuild above and the SQLite
    // statement, or the keys would not be comparable.
    const QString statement = curves::resourcePeriodStatement(false, 2, from, to);
    QVTModel model = kit.model();
    QVTTable rows;
    const benchtiming::FirstAndWarm engine = firstAndWarm(3, [&] { rows = model.executeSQL(statement); });
    const QString sql = sqliteWeekStatement(from, to);
    Sums oracleSums;
    const benchtiming::FirstAndWarm sqlWeek = firstAndWarm(3, [&] { oracleSums = sqliteSums(db, sql); });
    const Sums mineSums = engineSums(rows);
    double worst = 0.0;
    // Equal sizes together with every SQLite key being found on the engine's side prove that the
    // two key sets are the same.
    bool sameKeys = mineSums.size() == oracleSums.size();
    for (const auto &kv : oracleSums) {
        const auto it = mineSums.find(kv.first);
        if (it == mineSums.end()) {
            sameKeys = false;
            continue;
        }
        // The difference is relative only for sums above 1 in size: 201 against 200 counts as
        // 0.005, while 0.4 against 0.5 counts as the plain 0.1. This avoids dividing by sums near
        // zero.
        worst = std::max(worst, std::fabs(it->second - kv.second) / std::max(1.0, std::fabs(kv.second)));
    }
    std::printf("budget resource summaries by week, %d dimensions, %d dated rows, %d quantity rows:\n",
                std::min(40, resources.recordCount()), kit.model().tableByName(QStringLiteral("ScheduleInfo")).recordCount(),
                kit.model().tableByName(QStringLiteral("ScheduleBQRes")).recordCount());
    const double firstRatio = engine.first / std::max(sqlWeek.first, 1e-3);
    const double warmRatio = engine.warm / std::max(sqlWeek.warm, 1e-3);
    std::printf("  UNION ALL statement, first call: engine %.0f ms, SQLite %.0f ms, ratio %.2f (goal <= 2: %s)\n",
                engine.first, sqlWeek.first, firstRatio, verdict(firstRatio <= 2));
    std::printf("  UNION ALL statement, warm: engine %.0f ms, SQLite %.0f ms, ratio %.2f (goal <= 2: %s)\n", engine.warm,
                sqlWeek.warm, warmRatio, verdict(warmRatio <= 2));
    std::printf("  whole rebuild (zero rows, summary, totals, roll-up): %.0f ms, %d summary rows\n", rebuild,
                summary.recordCount());
    // The largest difference covers only the keys found on both sides, so it has to be read
    // together with the key result. With no rows at all it is 0 and the keys count as equal.
    std::printf("  agreement: %zu period rows, keys %s, largest relative difference %.3g (goal <= 1e-9: %s)\n",
                oracleSums.size(), sameKeys ? "equal" : "DIFFER", worst, verdict(worst <= 1e-9));
    sqlite3_close(db);
    // Missed goals and differing keys appear only in the printed text; the exit code stays 0.
    return 0;
}
