// The fund curve, three measures in one run, each with the ratio it is
// judged by:
// 1. Own-engine redraw of 10,000 tasks over three years (SeriesDataSet,
//    exact amounts) by day and by week: the summary rows (Value and
//    TotalValue per period and kind) and their points, against plain
//    SQLite producing the same rows from the same dated amounts; both
//    agree to 1e-9. Goal: ratio <= 2.
// 2. Repaint of 3 line series x 1,096 day points with their labels against
//    a bare QChartView drawing the same series and label items (goal <=
//    1.2); a month chart (goal <= 16 ms); the first screen after the data
//    (goal <= 200 ms).
// 3. The cost-data pre-calculation over 10^6 relation rows against SQLite
//    grouping them by task (goal <= 2), with the longest gap between
//    progress showings (goal <= 50 ms). Amounts agree to 1e-9.
// 4. The concrete and rebar pre-calculation of the resource curve over the
//    same 10^6 relation rows (plus rebar rows) against SQLite summing the
//    kept relations by task (goal <= 2), with the longest progress gap
//    (goal <= 50 ms). Volumes and weights agree to 1e-9.
// Each side against SQLite is judged on its first call and warm (the median
// of the calls after it); SQLite has the covering indexes a SQLite user
// would give these queries. Every figure prints met / not met.
// Pass a scale (default 1) to shrink the data sets.
#include <BenchTiming.h>
#include <Chart.h>
#include <ConcreteRebar.h>
#include <CostData.h>
#include <EdoManager.h>
#include <EngineProgress.h>
#include <FundSummary.h>
#include <PXMScheduleChartCalcToolkit.h>
#include <QuantityWorkspace.h>
#include <SeriesDataSet.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QElapsedTimer>
#include <QGraphicsSimpleTextItem>
#include <QHash>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QTemporaryDir>
#include <QVTDatabase.h>
#include <QVTDates.h>
#include <QVTEngine.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>
#include <QValueAxis>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace quantitydata;

namespace {

using benchtiming::timed;
using benchtiming::verdict;
using benchtiming::Rounds;

// Rounds of work, timed one by one.
Rounds rounds(int n, const std::function<void()> &work)
{
    Rounds r;
    for (int i = 0; i < n; ++i)
        r.add(timed(work));
    return r;
}

// Ours against SQLite, first call and warm, beside the ratio goal.
void ratioLines(const char *what, const Rounds &mine, const Rounds &sqlite, double maxRatio)
{
    benchtiming::printRatio(what, "ours", mine, "SQLite", sqlite, maxRatio);
}

// The difference over the larger magnitude, so the order of the arguments does not matter: 100
// against 101 gives 1/101. The floor of 1e-12 makes two zeros compare as 0 instead of dividing
// zero by zero.
double relative(double a, double b)
{
    return std::fabs(a - b) / std::max({1e-12, std::fabs(a), std::fabs(b)});
}

void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    // Ends the bench with status 2 on an SQL error, apart from the 1 that main returns when rows
    // differ. sqlite3_exec allocates the message, so it is freed here.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
        std::exit(2);
    }
}

using Rows = std::map<std::pair<qint64, int>, std::pair<double, double>>; // (order, type) -> (value, total)

// --- 1. own-engine redraw -------------------------------------------------

// The dated amounts of ScheduleInfo copied into SQLite (not timed).
void copyInfo(QVTModel model, sqlite3 *db)
{
    // half is 1 for planned and 2 for real amounts. The index starts with half, which the queries
    // fix, then date, which they limit to a range, and carries the remaining columns so that the
    // table itself need not be read.
    exec(db, "create table info(half int, date real, year int, month int, week int, day int, amount real);"
             "create index info_half_date on info(half, date, year, month, week, day, amount)");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "insert into info values(?,?,?,?,?,?,?)", -1, &st, nullptr);
    // One transaction around all the inserts; otherwise SQLite would commit after every row.
    exec(db, "begin");
    const QVTTable info = model.tableByName(QStringLiteral("ScheduleInfo"));
    for (int i = 0; i < info.recordCount(); ++i) {
        const QVTRecord r = info.records(i);
        // One ScheduleInfo row gives up to two rows here, one from the fields starting with "P"
        // and one from those starting with "R". A half whose date flag is off is left out, so its
        // date and amount are never read.
        for (int half = 1; half <= 2; ++half) {
            const QString p = half == 1 ? QStringLiteral("P") : QStringLiteral("R");
            if (!r.asBoolean(half == 1 ? QStringLiteral("IsHasPlanDate") : QStringLiteral("IsHasRealDate")))
                continue;
            sqlite3_bind_int(st, 1, half);
            sqlite3_bind_double(st, 2, r.asFloat(p + QStringLiteral("Date")));
            sqlite3_bind_int(st, 3, r.asInteger(p + QStringLiteral("Year")));
            sqlite3_bind_int(st, 4, r.asInteger(p + QStringLiteral("Month")));
            sqlite3_bind_int(st, 5, r.asInteger(p + QStringLiteral("Week")));
            sqlite3_bind_int(st, 6, r.asInteger(p + QStringLiteral("Day")));
            sqlite3_bind_double(st, 7, r.asFloat(p + QStringLiteral("Amount")));
            sqlite3_step(st);
            // Readies the statement for the next row. Old bindings survive a reset, but all seven
            // are bound again each time.
            sqlite3_reset(st);
        }
    }
    exec(db, "commit");
    sqlite3_finalize(st);
}

// Works out in SQL the rows that rebuildFundSummary and walkFundSummary leave in the summary
// table, keyed the same way as mineSummary. dateType 2 groups by week, any other value by day. low
// and high are day numbers and both are excluded from the range.
Rows oracleSummary(sqlite3 *db, int dateType, double low, double high)
{
    // A week at the turn of the year is filed under the year it belongs to, not that of the day:
    // week 52 with a January day of 2023 becomes 202252, and week 1 with a December day of 2024
    // becomes 202501. A day key is simply 5 March 2024 as 20240305. Both forms sort in time order,
    // which the running totals need.
    const char *key = dateType == 2 ? "(case when week >= 51 and month = 1 then year - 1 when week = 1 and month >= 11 "
                                      "then year + 1 else year end) * 100 + week"
                                    : "year * 10000 + month * 100 + day";
    // p and r sum the planned and real amounts per period, and k is the set of periods found in
    // either. Type 1 is planned, type 2 real, type 3 real minus planned, each with a running
    // total. The coalesce calls count a missing side as 0: with 5 planned on one day and 3 real on
    // the next, type 3 gives -5 and then 3, with totals -5 and -2.
    const QByteArray sql =
        QStringLiteral("with p as (select %1 as ord, sum(amount) as v from info where half = 1 and date > ?1 and date < "
                       "?2 group by ord), r as (select %1 as ord, sum(amount) as v from info where half = 2 and date > "
                       "?1 and date < ?2 group by ord), k as (select ord from p union select ord from r) "
                       "select ord, 1, v, sum(v) over (order by ord) from p union all "
                       "select ord, 2, v, sum(v) over (order by ord) from r union all "
                       "select k.ord, 3, coalesce(r.v, 0) - coalesce(p.v, 0), sum(coalesce(r.v, 0) - coalesce(p.v, 0)) "
                       "over (order by k.ord) from k left join p using(ord) left join r using(ord)")
            .arg(QLatin1String(key))
            .toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    // The parameters are numbered, so one binding serves both places where each is used.
    sqlite3_bind_double(st, 1, low);
    sqlite3_bind_double(st, 2, high);
    Rows out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out[{sqlite3_column_int64(st, 0), sqlite3_column_int(st, 1)}] = {sqlite3_column_double(st, 2),
                                                                          sqlite3_column_double(st, 3)};
    sqlite3_finalize(st);
    return out;
}

// Reads the summary table into the same (order, type) map that oracleSummary fills, so the two can
// be compared by key and not by row position.
Rows mineSummary(QVTModel model)
{
    Rows out;
    const QVTTable s = model.tableByName(QStringLiteral("ScheduleCostSummary"));
    for (int i = 0; i < s.recordCount(); ++i) {
        const QVTRecord r = s.records(i);
        out[{r.asInt64(QStringLiteral("Order")), r.asInteger(QStringLiteral("NodeType"))}] = {
            r.asFloat(QStringLiteral("Value")), r.asFloat(QStringLiteral("TotalValue"))};
    }
    return out;
}

// worst is the largest relative difference over values and totals, rows the number of rows SQLite
// gave, and missing the rows found on one side alone, in either direction.
struct Redraw
{
    Rounds mine, sqlite;
    double worst;
    int rows, missing;
};

Redraw redraw(PXMScheduleChartCalcToolkit &kit, sqlite3 *db, int dateType, const QDate &first, const QDate &last)
{
    QVTModel model = kit.model();
    QVTTable summary = model.tableByName(QStringLiteral("ScheduleCostSummary"));
    const Rounds mine = rounds(3, [&] {
        // Each round starts from an empty table, so it is timed building the rows anew and the
        // comparison sees the last round's rows once.
        summary.clear();
        curves::rebuildFundSummary(model, dateType, first.addDays(-1), last);
        curves::walkFundSummary(model, 1, curves::CurveChoice());
    });
    const Rows m = mineSummary(model);
    Rows o;
    // SQLite's query leaves both bounds out, so the day before the first and the day after the
    // last keep the first and last day themselves in.
    const double low = qvt::dateToDayNumber(first.addDays(-1)), high = qvt::dateToDayNumber(last.addDays(1));
    const Rounds sqlite = rounds(3, [&] { o = oracleSummary(db, dateType, low, high); });
    Redraw r{mine, sqlite, 0.0, int(o.size()), 0};
    for (const auto &row : o) {
        const auto it = m.find(row.first);
        // A row we lack is counted and skipped, so worst speaks only of rows that both sides have.
        if (it == m.end()) {
            ++r.missing;
            continue;
        }
        r.worst = std::max({r.worst, relative(it->second.first, row.second.first),
                            relative(it->second.second, row.second.second)});
    }
    // Adds our rows that SQLite lacks: our size less the rows matched. With 10 rows in o, 2 of
    // them unmatched, and 9 in m, 8 match and 1 is extra, so missing ends at 3.
    r.missing += int(m.size()) - int(o.size() - r.missing);
    return r;
}

// --- 2. repaints ----------------------------------------------------------

double paintTime(QWidget *w, int rounds)
{
    // Painting into an image keeps the screen out of the time. The image is made once and reused,
    // so allocating it is not part of any round.
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    // Both charts warm alike: the median of the rounds after the first.
    return benchtiming::firstAndWarm(rounds, [&] {
        QPainter painter(&image);
        w->render(&painter);
    }).warm;
}

// n consecutive days from 1 January 2024, with values on a sine between 50 and 150 that repeats
// about every 188 days. phase shifts the wave so that the three series don't lie on top of each
// other.
QVector<curves::CurvePoint> dayPoints(int n, double phase)
{
    QVector<curves::CurvePoint> out;
    const QDate first(2024, 1, 1);
    for (int i = 0; i < n; ++i)
        out.append({first.addDays(i).toString(Qt::ISODate), 100 + 50 * std::sin(i / 30.0 + phase)});
    return out;
}

// Expects exactly three series, as there are three colours and the loop is fixed at three. Points
// carry their ISO date as category. The one sync comes after all points are in, so the chart is
// brought up to date once and not per series.
void fillChart(Qtitan::Chart &chart, const QVector<curves::CurvePoint> *series[3])
{
    const Qt::GlobalColor colours[] = {Qt::blue, Qt::green, Qt::darkYellow};
    for (int s = 0; s < 3; ++s) {
        auto *line = new Qtitan::ChartLineSeries;
        line->setName(QStringLiteral("s%1").arg(s));
        line->label()->setFormat(QStringLiteral("%.4f"));
        line->setColor(colours[s]);
        chart.appendSeries(line);
        for (const curves::CurvePoint &p : *series[s])
            line->addAxisPointY(p.value, p.category);
    }
    chart.sync();
}

// --- 3. cost-data pre-calculation ----------------------------------------

struct FieldDef
{
    int kind;
    const char *name;
    int type;
    const char *master;
};

QVTTable addTable(QVTDatabase db, const char *name, std::initializer_list<FieldDef> fields)
{
    QVTTables tables = db.tables();
    QVTTable t = tables.New(qtkNormal);
    t.setName(QLatin1String(name));
    for (const FieldDef &f : fields) {
        QVTFieldSchema s = t.tableSchema().fieldSchemas().add(f.kind);
        s.setFieldName(QLatin1String(f.name));
        s.setDataType(f.type);
        if (f.master) {
            QVTForeignKeySchema fk = s.foreignKeySchema();
            fk.setMasterTableName(QLatin1String(f.master));
            // Compared through std::string because == on two char pointers would compare
            // addresses. Just the links to "schedule" are marked as aggregates.
            fk.setAggregate(f.master == std::string("schedule"));
            fk.setRelationship(0);
        }
    }
    tables.add(t);
    // Gives back the table as the database finds it by name after the add, which is the handle
    // main then appends rows to.
    return db.tables().find(QLatin1String(name));
}

// Holds the elements for measures 3 and 4. It is handed to the collecting functions by address and
// is not installed as the shared manager.
class BenchManager : public EdoManager
{
};

// Three runs of work behind a progress window of steps; gap gets the
// longest time between two progress showings.
Rounds withProgress(int steps, double &gap, const std::function<void(EngineProgress *)> &work)
{
    // The clock starts with each run and lastShown at 0, so the wait before the first showing
    // counts as a gap as well. gap is never reset here: it keeps the largest value over the three
    // runs, and the caller has to start it at 0.
    return rounds(3, [&] {
        QElapsedTimer clock;
        clock.start();
        double lastShown = 0.0;
        EngineProgress::setObserver([&](const QString &, int, int) {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            gap = std::max(gap, now - lastShown);
            lastShown = now;
        });
        EngineProgress progress;
        progress.start(QStringLiteral("正在预计算..."), steps);
        work(&progress);
        progress.close();
        // The observer refers to the clock and lastShown of this run, so it has to be removed
        // before they go out of scope.
        EngineProgress::setObserver(nullptr);
    });
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is made, since that is when Qt picks its platform
    // plugin. It lets the charts be painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Held at 0.001 or more. At that scale there are 10 tasks and 1,000 relation rows, and an
    // argument that is not a number ends up there too.
    const double scale = argc > 1 ? std::max(0.001, QString::fromLocal8Bit(argv[1]).toDouble()) : 1.0;
    QTemporaryDir dir;
    bool ok = true;

    // 1.
    {
        const int tasks = std::max(10, int(10000 * scale));
        QuantityWorkspace space(dir.path() + QStringLiteral("/series.db"));
        SeriesSize size;
        size.tasks = tasks;
        size.exact = true;
        SeriesDataSet data(size, 66);
        data.generate(space.mainDb, space.consultDb, space.modelDb);
        PXMScheduleChartCalcToolkit kit;
        // The range is set before the calculation, and copyInfo runs after it, so SQLite gets the
        // dated amounts that the kit holds once it has calculated.
        kit.setDateRange(data.firstDay(), data.lastDay());
        kit.calcToDate(data.lastDay());
        sqlite3 *db = nullptr;
        sqlite3_open(":memory:", &db);
        copyInfo(kit.model(), db);
        // 3 is by day and 2 by week, as in oracleSummary. Both passes share one kit and one copy
        // of the amounts; redraw empties the summary table between them.
        for (int dateType : {3, 2}) {
            const Redraw r = redraw(kit, db, dateType, data.firstDay(), data.lastDay());
            std::printf("own-engine redraw by %s, %d tasks, %d summary rows: largest relative difference %.3g (goal <= "
                        "1e-9: %s), %d rows on one side only\n",
                        dateType == 3 ? "day" : "week", tasks, r.rows, r.worst, verdict(r.worst <= 1e-9), r.missing);
            ratioLines(dateType == 3 ? "  own-engine redraw by day" : "  own-engine redraw by week", r.mine, r.sqlite, 2);
            // Only agreement of the rows decides the exit status. The ratios are printed with
            // their verdicts and do not enter ok.
            ok = ok && r.worst <= 1e-9 && r.missing == 0;
        }
        sqlite3_close(db);
    }

    // 2.
    {
        const int days = 1096;
        const QVector<curves::CurvePoint> a = dayPoints(days, 0), b = dayPoints(days, 1), c = dayPoints(days, 2);
        const QVector<curves::CurvePoint> *three[3] = {&a, &b, &c};
        const QSize size(1337, 294);
        Qtitan::Chart chart;
        chart.resize(size);
        chart.legend()->setVisible(true);
        // The clock covers filling the chart as well as the first paint, since the first screen
        // needs both. The painter is declared after the image and so is finished before the image
        // goes.
        double first = timed([&] {
            fillChart(chart, three);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            chart.render(&painter);
        });
        // The chart is already filled and has been painted once, so these rounds measure
        // repainting alone.
        const double ours = paintTime(&chart, 5);

        auto *bare = new QtCharts::QChart;
        // The view takes ownership of the chart, which is why bare is never deleted here.
        QtCharts::QChartView view(bare);
        view.resize(size);
        view.setRenderHint(QPainter::Antialiasing);
        bare->legend()->setVisible(true);
        // The three series cover the same days, so the categories of the first serve for all of
        // them.
        QStringList categories;
        for (const curves::CurvePoint &p : a)
            categories << p.category;
        auto *x = new QtCharts::QBarCategoryAxis;
        x->append(categories);
        auto *y = new QtCharts::QValueAxis;
        // A fixed range that holds the values of dayPoints, which lie between 50 and 150, with
        // some room above for labels.
        y->setRange(0, 165);
        bare->addAxis(x, Qt::AlignBottom);
        bare->addAxis(y, Qt::AlignLeft);
        std::vector<std::pair<QGraphicsSimpleTextItem *, QPointF>> labels;
        for (int s = 0; s < 3; ++s) {
            auto *line = new QtCharts::QLineSeries;
            // A category axis puts its categories at 0, 1, 2 and so on, so the day's index is its
            // x value.
            for (int i = 0; i < days; ++i)
                line->append(i, three[s]->at(i).value);
            // A series has to be in the chart before it can be attached to the chart's axes, and
            // its labels are placed after that because mapToPosition works from the axes' ranges.
            bare->addSeries(line);
            line->attachAxis(x);
            line->attachAxis(y);
            for (int i = 0; i < days; ++i) {
                // A child of the chart, so it is painted with it and deleted with it. This makes 3
                // * 1,096 = 3,288 text items, formatted with four decimals like the labels of our
                // chart.
                auto *item = new QGraphicsSimpleTextItem(QString::number(three[s]->at(i).value, 'f', 4), bare);
                item->setPos(bare->mapToPosition(QPointF(i, three[s]->at(i).value), line));
                labels.push_back({item, QPointF(i, three[s]->at(i).value)});
            }
        }
        const double plain = paintTime(&view, 5);

        Qtitan::Chart month;
        month.resize(size);
        // 36 points per series instead of 1,096. The categories are still consecutive days from
        // dayPoints; it is the number of points that makes this the small chart.
        const QVector<curves::CurvePoint> m1 = dayPoints(36, 0), m2 = dayPoints(36, 1), m3 = dayPoints(36, 2);
        const QVector<curves::CurvePoint> *months[3] = {&m1, &m2, &m3};
        // As with the first screen, this covers filling the chart and painting it once, not a warm
        // repaint.
        const double monthChart = timed([&] {
            fillChart(month, months);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            month.render(&painter);
        });
        std::printf("repaint of 3 x %d day points with labels (warm, both alike): %.1f ms, bare QChartView %.1f ms, ratio "
                    "%.2f (goal <= 1.2: %s); month chart %.1f ms (goal <= 16: %s); first screen after the data %.1f ms "
                    "(goal <= 200: %s)\n",
                    days, ours, plain, ours / plain, verdict(ours / plain <= 1.2), monthChart, verdict(monthChart <= 16),
                    first, verdict(first <= 200));
    }

    // 3.
    {
        const int tasks = std::max(10, int(10000 * scale));
        const int relations = std::max(100, int(1000000 * scale));
        QVTModel main = qvtEngine().createModel(false, EVLEngine());
        // The model is in mode 0 while tables are declared, in mode 1 while rows are made and
        // appended, and in mode 2 from before the task list is taken until the end.
        main.setMode(0);
        main.add(main.New(QStringLiteral("DB")));
        QVTDatabase mdb = main.databases(0);
        QVTTable plans = addTable(mdb, "simulate_display_plan", {{qfkPrimaryKey, "id", qdtUInt64, nullptr}, {qfkData, "plan_type", qdtInteger, nullptr}});
        // A table is declared after the one it refers to: plan, then schedule, then schedule_edo.
        QVTTable schedule = addTable(mdb, "schedule", {{qfkPrimaryKey, "id", qdtUInt64, nullptr},
                                                       {qfkForeignKey, "simulate_display_plan_id", qdtUInt64, "simulate_display_plan"}});
        QVTTable links = addTable(mdb, "schedule_edo", {{qfkPrimaryKey, "id", qdtUInt64, nullptr},
                                                        {qfkForeignKey, "schedule_id", qdtUInt64, "schedule"},
                                                        {qfkData, "edo_id", qdtUInt64, nullptr},
                                                        {qfkData, "floor_id", qdtUInt64, nullptr},
                                                        {qfkData, "element_type_id", qdtInt64, nullptr}});
        QVTTable rel = addTable(mdb, "xbq_bqitem_edo_relation", {{qfkPrimaryKey, "id", qdtUInt64, nullptr},
                                                                 {qfkData, "edo_id", qdtUInt64, nullptr},
                                                                 {qfkData, "bq_amount", qdtFloat, nullptr},
                                                                 {qfkData, "quantity_code", qdtString, nullptr},
                                                                 {qfkData, "quantity_value", qdtFloat, nullptr}});
        QVTTable bar = addTable(mdb, "xbq_bqitem_bar_relation", {{qfkPrimaryKey, "id", qdtUInt64, nullptr},
                                                                 {qfkData, "edo_id", qdtUInt64, nullptr},
                                                                 {qfkData, "bq_amount", qdtFloat, nullptr},
                                                                 {qfkData, "quantity_code", qdtString, nullptr},
                                                                 {qfkData, "quantity_value", qdtFloat, nullptr}});
        main.setMode(1);
        QVTRecord plan = plans.newRecord();
        plan.setID64(1);
        // Every task made below refers to this one plan.
        plan.setAsInteger(QStringLiteral("plan_type"), 1);
        plans.append(plan);
        BenchManager manager;
        sqlite3 *db = nullptr;
        sqlite3_open(":memory:", &db);
        // link holds the element's type and whether it counts as concrete, so the queries of
        // measure 4 need no material text. Each index carries all columns of its table.
        exec(db, "create table link(task int, edo int, type int, concrete int);"
                 "create table rel(edo int, amount real, code text, value real);"
                 "create table bar(edo int, code text, value real);"
                 "create index link_task on link(task, edo, type, concrete);"
                 "create index rel_edo on rel(edo, amount, code, value);"
                 "create index bar_edo on bar(edo, code, value)");
        sqlite3_stmt *insLink = nullptr, *insRel = nullptr, *insBar = nullptr;
        sqlite3_prepare_v2(db, "insert into link values(?,?,?,?)", -1, &insLink, nullptr);
        sqlite3_prepare_v2(db, "insert into rel values(?,?,?,?)", -1, &insRel, nullptr);
        sqlite3_prepare_v2(db, "insert into bar values(?,?,?)", -1, &insBar, nullptr);
        // Element kinds for the concrete rules: slabs, concrete walls,
        // brick walls and post-cast strips.
        const struct
        {
            int type;
            const char *material;
            // The expected answer, written to SQLite as it stands. Our side has to reach the same
            // one from the type and the Material property, so a new kind needs its flag set by the
            // rules collectConcreteRebar follows.
            bool concrete;
        } kinds[] = {{1019, nullptr, true}, {1001, "C30混凝土", true}, {1001, "砖", false}, {1063, "砖", false}};
        // Four of these contain "TJ" and count for a concrete element, while "mj" does not. For a
        // post-cast strip, "LHJDTJ" is the only one that is in the SQL's list of codes.
        const char *codes[] = {"TJ", "mj", "QTJ", "LHJDTJ", "BWQHJDTJ"};
        // The first two match TOTAL_WEIGHT once case is ignored and the third does not, so about a
        // third of the rebar rows must be left out by both sides.
        const char *barCodes[] = {"TOTAL_WEIGHT", "total_weight", "WEIGHT"};
        exec(db, "begin");
        QVTRecordList taskRows = QVTRecordList::create(), linkRows = QVTRecordList::create(),
                      relRows = QVTRecordList::create(), barRows = QVTRecordList::create();
        for (int t = 1; t <= tasks; ++t) {
            QVTRecord task = schedule.newRecord();
            task.setID64(quint64(t));
            task.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 1);
            taskRows.add(task);
            for (int k = 0; k < 2; ++k) {
                // Two elements per task with ids 2t and 2t + 1, so no id occurs twice. The kind is
                // the id modulo 4: task 1 has a brick wall and a strip, task 2 a slab and a
                // concrete wall. Odd tasks thus get volume from their strip alone.
                const quint64 edo = quint64(t) * 2 + quint64(k);
                const auto &kind = kinds[(t * 2 + k) % 4];
                Edo *element = new Edo(edo, 1);
                element->setTypeId(kind.type);
                // The slab kind has no material and gets no such property at all, so the case of
                // an element without one is covered too.
                if (kind.material) {
                    EdoProperty material;
                    material.value = QString::fromUtf8(kind.material);
                    element->setProperty({{QStringLiteral("Material"), material}});
                }
                manager.addEdo(element);
                QVTRecord l = links.newRecord();
                l.setAsUInt64(QStringLiteral("schedule_id"), quint64(t));
                l.setAsUInt64(QStringLiteral("edo_id"), edo);
                l.setAsUInt64(QStringLiteral("floor_id"), 1);
                // The link rows carry the same type throughout, while SQLite receives the
                // element's own type. On our side the kinds can be told apart only through the Edo
                // objects.
                l.setAsInt64(QStringLiteral("element_type_id"), 1001);
                linkRows.add(l);
                sqlite3_bind_int64(insLink, 1, t);
                sqlite3_bind_int64(insLink, 2, qint64(edo));
                sqlite3_bind_int(insLink, 3, kind.type);
                sqlite3_bind_int(insLink, 4, kind.concrete ? 1 : 0);
                sqlite3_step(insLink);
                sqlite3_reset(insLink);
            }
        }
        for (int i = 0; i < relations; ++i) {
            // Goes round the tasks and switches to the other element of each after a full pass.
            // With 10,000 tasks, row 0 belongs to element 2 and row 10,000 to element 3, both of
            // task 1.
            const quint64 edo = quint64(1 + i % tasks) * 2 + quint64((i / tasks) % 2);
            const double amount = double((i * 37) % 1000) + 0.25;
            QVTRecord r = rel.newRecord();
            r.setID64(quint64(i + 1));
            r.setAsUInt64(QStringLiteral("edo_id"), edo);
            r.setAsFloat(QStringLiteral("bq_amount"), amount);
            const char *code = codes[(i / 7) % 5];
            // Values are eighths and amounts end in .25, both exact in binary, so at these sizes
            // the sums do not depend on the order in which the two sides add. Row 10 has 130 % 97
            // = 33, which gives 4.125.
            const double value = double((i * 13) % 97) / 8.0;
            r.setAsString(QStringLiteral("quantity_code"), QLatin1String(code));
            r.setAsFloat(QStringLiteral("quantity_value"), value);
            relRows.add(r);
            sqlite3_bind_int64(insRel, 1, qint64(edo));
            sqlite3_bind_double(insRel, 2, amount);
            // SQLITE_STATIC tells SQLite not to copy the text. That holds because the codes are
            // string literals.
            sqlite3_bind_text(insRel, 3, code, -1, SQLITE_STATIC);
            sqlite3_bind_double(insRel, 4, value);
            sqlite3_step(insRel);
            sqlite3_reset(insRel);
            // Row 5, for example, adds a rebar row with the code "total_weight" and a weight of
            // 145 / 4 = 36.25. The ids follow i + 1 and so have gaps, but stay unique.
            if (i % 5 == 0) { // rebar rows: a fifth as many
                const char *barCode = barCodes[(i / 5) % 3];
                const double weight = double((i * 29) % 1000) / 4.0;
                QVTRecord b = bar.newRecord();
                b.setID64(quint64(i + 1));
                b.setAsUInt64(QStringLiteral("edo_id"), edo);
                b.setAsString(QStringLiteral("quantity_code"), QLatin1String(barCode));
                b.setAsFloat(QStringLiteral("quantity_value"), weight);
                barRows.add(b);
                sqlite3_bind_int64(insBar, 1, qint64(edo));
                sqlite3_bind_text(insBar, 2, barCode, -1, SQLITE_STATIC);
                sqlite3_bind_double(insBar, 3, weight);
                sqlite3_step(insBar);
                sqlite3_reset(insBar);
            }
        }
        exec(db, "commit");
        sqlite3_finalize(insLink);
        sqlite3_finalize(insRel);
        sqlite3_finalize(insBar);
        // Rows are appended as whole lists, the tasks before the links that refer to them.
        schedule.append(taskRows);
        links.append(linkRows);
        rel.append(relRows);
        bar.append(barRows);
        main.setMode(2);
        const QVTRecordList all = schedule.createRecordList();

        // Each round's result is kept until the end: dropping the previous
        // one inside a round would time the bench's own clean-up.
        std::vector<TaskElements> kept;
        double longestGap = 0.0;
        const Rounds mine = withProgress(all.count(), longestGap, [&](EngineProgress *progress) {
            kept.push_back(curves::collectCostEntries(all, rel, bar, &manager, progress));
        });
        // Refers into kept, so nothing may be pushed to kept from here on. The comparison uses the
        // last round's result.
        const TaskElements &entries = kept.back();
        QHash<qint64, double> oracle;
        // Filling the hash belongs to SQLite's time, as our side also has to deliver its result by
        // task.
        const Rounds sqlite = rounds(3, [&] {
            oracle.clear();
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "select link.task, sum(rel.amount) from link join rel on rel.edo = link.edo group by link.task",
                               -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                oracle.insert(sqlite3_column_int64(st, 0), sqlite3_column_double(st, 1));
            sqlite3_finalize(st);
        });
        double worst = 0.0;
        // Ends at 0 only if both sides have the same tasks: the sizes must agree, and the loop
        // must find each of SQLite's tasks among ours.
        int missing = std::abs(oracle.size() - entries.size());
        for (auto it = oracle.cbegin(); it != oracle.cend(); ++it) {
            if (!entries.contains(quint64(it.key()))) {
                ++missing;
                continue;
            }
            worst = std::max(worst, relative(curves::taskRelationAmount(entries.value(quint64(it.key()))), it.value()));
        }
        std::printf("cost-data pre-calculation, %d tasks, %d relation rows: longest progress gap %.1f ms (goal <= 50: %s);"
                    " largest relative difference %.3g, %d tasks on one side only\n",
                    tasks, relations, longestGap, verdict(longestGap <= 50), worst, missing);
        ratioLines("  cost-data pre-calculation", mine, sqlite, 2);
        ok = ok && worst <= 1e-9 && missing == 0;

        // 4.
        std::vector<TaskResEntries> resRounds;
        double resGap = 0.0;
        const Rounds resMine = withProgress(all.count(), resGap, [&](EngineProgress *progress) {
            resRounds.push_back(curves::collectConcreteRebar(all, rel, bar, &manager, progress));
        });
        const TaskResEntries &res = resRounds.back();
        QHash<qint64, std::pair<double, double>> resOracle; // task -> (m3, kg)
        const Rounds resSqlite = rounds(3, [&] {
            resOracle.clear();
            // Volume and weight are summed by two statements, since joining rel and bar in one
            // would repeat every relation row for each rebar row of the same element. The first
            // takes strips (1063) by the listed codes and concrete elements by any code containing
            // "TJ"; the strips here are not flagged as concrete, so the second rule does not reach
            // them.
            const char *statements[] = {
                "select link.task, sum(rel.value) from link join rel on rel.edo = link.edo where (link.type = 1063 and "
                "upper(rel.code) in ('LLHJDTJ','ZCTHJDTJ','QLHJDTJ','LXBHJDTJ','ZDHJDTJ','JCLHJDTJ','TJHJDTJ',"
                "'FBJCHJDTJ','QHJDTJ','LHJDTJ','XJBHJDTJ')) or (link.concrete and instr(upper(rel.code), 'TJ') > 0) "
                "group by link.task",
                "select link.task, sum(bar.value) from link join bar on bar.edo = link.edo where upper(bar.code) = "
                "'TOTAL_WEIGHT' group by link.task"};
            for (int k = 0; k < 2; ++k) {
                sqlite3_stmt *st = nullptr;
                sqlite3_prepare_v2(db, statements[k], -1, &st, nullptr);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    // The first access creates the pair as (0, 0), so a task with volume but no
                    // weight, or the other way round, still has both figures.
                    std::pair<double, double> &v = resOracle[sqlite3_column_int64(st, 0)];
                    (k == 0 ? v.first : v.second) = sqlite3_column_double(st, 1);
                }
                sqlite3_finalize(st);
            }
        });
        double resWorst = 0.0;
        int resMissing = 0;
        for (auto it = resOracle.cbegin(); it != resOracle.cend(); ++it) {
            const auto found = res.constFind(quint64(it.key()));
            if (found == res.constEnd()) {
                ++resMissing;
                continue;
            }
            // Volume and weight are each compared on their own, and the worse of the two counts.
            resWorst = std::max({resWorst, relative(curves::taskConcrete(*found), it.value().first),
                                 relative(curves::taskRebar(*found), it.value().second)});
        }
        // The other direction. A task for which nothing was kept has no row in SQLite but may have
        // an entry of ours with two zero sums, so only an entry with a nonzero sum counts as a
        // difference.
        for (auto it = res.cbegin(); it != res.cend(); ++it)
            if (!resOracle.contains(qint64(it.key())) && (curves::taskConcrete(*it) != 0 || curves::taskRebar(*it) != 0))
                ++resMissing;
        std::printf("concrete and rebar pre-calculation, %d tasks, %d relation rows, %d rebar rows: longest progress gap "
                    "%.1f ms (goal <= 50: %s); largest relative difference %.3g, %d tasks on one side only\n",
                    tasks, relations, bar.recordCount(), resGap, verdict(resGap <= 50), resWorst, resMissing);
        ratioLines("  concrete and rebar pre-calculation", resMine, resSqlite, 2);
        ok = ok && resWorst <= 1e-9 && resMissing == 0;
        sqlite3_close(db);
    }
    std::printf(ok ? "all rows agree with SQLite\n" : "FAILED: rows differ from SQLite\n");
    // 1 means that amounts or tasks differ in measure 1, 3 or 4. Missed time goals, and all of
    // measure 2, show in the printed lines alone.
    return ok ? 0 : 1;
}
