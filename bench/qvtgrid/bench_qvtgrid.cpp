// Times a grid over a large table against its targets: building the rows
// and the model (<= 200 ms), painting one screen (<= 20 ms), scrolling a
// page (<= 16 ms), a new filter with its reset and paint (<= 30 ms), a
// value edit with its repaint (<= 20 ms), and a single cell's data().
// Each figure is a median of wall time, with the process CPU time beside
// it (the wall time grows with the machine's load).
//   xvfb-run -a bench_qvtgrid [records]
#include "BenchTiming.h"
#include "QVT.h"
#include "QVTGridDataSource.h"
#include "QVTGridDataSourceModel.h"
#include "QVTTableView.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The duration is held as a double count of milliseconds, so parts of a millisecond survive: 1500
// microseconds give 1.5, not 1.
double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The vector is taken by value, so sorting leaves the caller's order alone. An even count gives
// the upper of the two middle values: {3, 1, 2, 9} sorts to 1, 2, 3, 9 and v[2] is 3. An empty
// vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// This clock adds up the CPU time of all threads in the process, so work on the page thread counts
// too and the figure can exceed the wall time.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall and CPU medians of a step run n times.
struct Timing {
    double wall = 0, cpu = 0;
};

// Calls step with the run index 0 to n-1, so a step can vary its work by run. The CPU readings sit
// outside the wall readings. The two medians are taken separately and may come from different
// runs.
Timing timed(int n, const std::function<void(int)> &step)
{
    std::vector<double> walls, cpus;
    for (int i = 0; i < n; ++i) {
        const double c = cpuMs();
        const auto a = Clock::now();
        step(i);
        walls.push_back(ms(a, Clock::now()));
        cpus.push_back(cpuMs() - c);
    }
    return {median(walls), median(cpus)};
}

// The mode changes frame the work: the schema is built under qmDesign, the records go in under
// qmLoad, and the table is handed back under qmNormal.
QVTTable makeTable(QVTModel &model, int rows)
{
    model.setMode(qmDesign);
    QVTDatabase db = model.New(QStringLiteral("DB"));
    model.add(db);
    QVTTable t = db.tables().New(qtkNormal);
    t.setName(QStringLiteral("item"));
    // Returns the new field so that a caller can go on setting it up, as the enum field does with
    // its names.
    auto add = [&](int kind, const char *name, int type) {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(kind);
        f.setFieldName(QLatin1String(name));
        f.setDataType(type);
        return f;
    };
    add(qfkPrimaryKey, "id", qdtUInt64);
    add(qfkData, "name", qdtString);
    add(qfkData, "qty", qdtInteger);
    // The codes 1 to 3 match the values 1 + i % 3 written to each record below.
    add(qfkEnum, "kind", qdtInteger).setEnumNames(QStringLiteral("1=钢筋|2=混凝土|3=模板"));
    add(qfkData, "day", qdtDateTime);
    add(qfkData, "price", qdtFloat);
    add(qfkData, "order_no", qdtInteger);
    db.tables().add(t);
    model.setMode(qmLoad);
    QVTRecordList list = qvtEngine().createRecordList();
    for (int i = 0; i < rows; ++i) {
        QVTRecord r = t.newRecord();
        // The values depend on i alone, so every run has the same data. Record 100 gets qty 3,
        // kind 2, day 45100, price 12.5 and order_no 100.
        r.setAsString(QStringLiteral("name"), QStringLiteral("构件 %1").arg(i));
        r.setAsInteger(QStringLiteral("qty"), i % 97);
        r.setAsInteger(QStringLiteral("kind"), 1 + i % 3);
        r.setAsFloat(QStringLiteral("day"), 45000 + i % 400);
        r.setAsFloat(QStringLiteral("price"), (i % 1000) / 8.0);
        r.setAsInteger(QStringLiteral("order_no"), i);
        list.add(r);
    }
    t.append(list);
    model.setMode(qmNormal);
    return t;
}

QVTGridSetting *makeLayout()
{
    QVTGridSetting *g = QVTGridSetting::createQVTGridSetting();
    // One expression per grid column, in column order. The position matters: main edits through
    // column 1 and times data() on column 4, the date expression.
    const char *exprs[] = {"=@RowNo", "=name", "=qty", "=&kind", "=IIF((day is NULL), NULL, FormatDatetime('yyyy-MM-dd', day))",
                           "=price", "=qty * price", "=order_no"};
    const int n = int(std::size(exprs));
    g->setColCount(n);
    g->setFixedCols(1);
    g->setTitleRowCount(2);
    KRVTableSetting *ts = g->addTableSetting();
    // Must equal the name given to the table in makeTable.
    ts->setRefTableName(QStringLiteral("item"));
    ts->setDefRowHeight(20);
    for (int c = 0; c < n; ++c) {
        g->colSettings(c)->setDisplayWidth(c == 0 ? 50 : 110);
        g->titleRows(0)->cells(c)->setCaption(QStringLiteral("组"));
        // Column 0 has id 100 in both title rows. Columns 1 to 7 share id 1 in the upper row and
        // have -1 in the lower one.
        g->titleRows(0)->cells(c)->setMergeId(c == 0 ? 100 : 1);
        g->titleRows(1)->cells(c)->setCaption(QStringLiteral("列 %1").arg(c));
        g->titleRows(1)->cells(c)->setMergeId(c == 0 ? 100 : -1);
        ts->fieldSettings(c)->setDisplayExpr(QLatin1String(exprs[c]));
    }
    ts->fieldSettings(1)->setEditFieldName(QStringLiteral("name"));
    return g;
}

// The verdict rests on CPU time, not wall time. With a goal of 20, a CPU time of 15 and a wall
// time of 25 pass with the note "on cpu (wall over)"; a CPU time of 21 misses whatever the wall
// time.
void report(const char *what, Timing t, double target)
{
    std::printf("%-36s %8.2f ms (cpu %7.2f ms)   goal <= %.0f ms: %s%s\n", what, t.wall, t.cpu, target,
                benchtiming::verdict(t.cpu <= target), t.cpu <= target && t.wall > target ? " on cpu (wall over)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    qvtStartPageThread(); // as the program runs
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the table has at least one
    // record.
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    const auto t0 = Clock::now();
    QVTTable table = makeTable(model, rows);
    const auto t1 = Clock::now();
    std::printf("%d records made in %.0f ms\n", rows, ms(t0, t1));

    QVTGridDataSource source;
    QVTGridDataSourceModel gridModel;
    gridModel.setDataSource(&source);
    source.setGridSetting(makeLayout());
    QVTView view = table.createView();
    report("rows and model built", timed(5, [&](int) {
               // Switching the source off first makes each of the five runs go through activation
               // again.
               source.setActive(false);
               source.setViews({view});
               source.setActive(true);
           }),
           200);

    QVTTableView grid;
    grid.setModel(&gridModel);
    grid.resize(1000, 700);
    grid.show();
    // Handles the events from showing the window before the viewport's size is read for the
    // pixmap.
    app.processEvents();
    // A grid in use has a current row, which every refresh looks up again.
    grid.setCurrentIndex(gridModel.index(5, 1));
    QPixmap pix(grid.viewport()->size());
    // An untimed first render keeps one-time painting costs out of the samples.
    grid.viewport()->render(&pix);
    report("one screen painted", timed(15, [&](int) { grid.viewport()->render(&pix); }), 20);
    QScrollBar *bar = grid.verticalScrollBar();
    // Enough pages for a steady median, each one rows never shown before
    // (41 jumps stay well inside 100,000 rows).
    report("page scrolled and painted", timed(41, [&](int) {
               // The scroll bar clamps to its maximum, so with a small record count the later
               // jumps would stay at the end and paint the same page again.
               bar->setValue(bar->value() + bar->pageStep() * 37);
               app.processEvents();
               grid.viewport()->render(&pix);
           }),
           16);
    report("new filter, reset with view, paint", timed(11, [&](int i) {
               // Even runs set the filter and odd runs clear it, so each run is a real change. The
               // last run has i = 10, which leaves "qty <> 3" in force for the edit and data()
               // timings below.
               view.setFilter(i % 2 ? QString() : QStringLiteral("qty <> 3"));
               source.refresh();
               app.processEvents();
               grid.viewport()->render(&pix);
           }),
           30);
    report("edit, refresh and repaint", timed(11, [&](int i) {
               // The run number in the text makes each edit differ from the one before.
               gridModel.setData(gridModel.index(3, 1), QStringLiteral("改 %1").arg(i));
               app.processEvents(); // the coalesced refresh
               grid.viewport()->render(&pix);
           }),
           20);

    const QModelIndex cell = gridModel.index(rows / 2, 4);
    const int calls = 20000;
    const auto a = Clock::now();
    for (int i = 0; i < calls; ++i)
        (void)gridModel.data(cell);
    // One call is too short to time alone, so the total is shared out: 40 ms over 20000 calls is 2
    // us each.
    std::printf("%-34s %9.2f us\n", "data() of an expression cell", ms(a, Clock::now()) * 1000.0 / calls);
    return 0;
}
