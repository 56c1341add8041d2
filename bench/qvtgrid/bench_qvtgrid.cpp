// Times a grid over a large table against its targets: building the rows
// and the model (<= 200 ms), painting one screen (<= 20 ms), scrolling a
// page, repainting after a value edit, and a single cell's data().
//   xvfb-run -a bench_qvtgrid [records]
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
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QVTTable makeTable(QVTModel &model, int rows)
{
    model.setMode(qmDesign);
    QVTDatabase db = model.New(QStringLiteral("DB"));
    model.add(db);
    QVTTable t = db.tables().New(qtkNormal);
    t.setName(QStringLiteral("item"));
    auto add = [&](int kind, const char *name, int type) {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(kind);
        f.setFieldName(QLatin1String(name));
        f.setDataType(type);
        return f;
    };
    add(qfkPrimaryKey, "id", qdtUInt64);
    add(qfkData, "name", qdtString);
    add(qfkData, "qty", qdtInteger);
    add(qfkEnum, "kind", qdtInteger).setEnumNames(QStringLiteral("1=钢筋|2=混凝土|3=模板"));
    add(qfkData, "day", qdtDateTime);
    add(qfkData, "price", qdtFloat);
    add(qfkData, "order_no", qdtInteger);
    db.tables().add(t);
    model.setMode(qmLoad);
    QVTRecordList list = qvtEngine().createRecordList();
    for (int i = 0; i < rows; ++i) {
        QVTRecord r = t.newRecord();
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
    const char *exprs[] = {"=@RowNo", "=name", "=qty", "=&kind", "=IIF((day is NULL), NULL, FormatDatetime('yyyy-MM-dd', day))",
                           "=price", "=qty * price", "=order_no"};
    const int n = int(std::size(exprs));
    g->setColCount(n);
    g->setFixedCols(1);
    g->setTitleRowCount(2);
    KRVTableSetting *ts = g->addTableSetting();
    ts->setRefTableName(QStringLiteral("item"));
    ts->setDefRowHeight(20);
    for (int c = 0; c < n; ++c) {
        g->colSettings(c)->setDisplayWidth(c == 0 ? 50 : 110);
        g->titleRows(0)->cells(c)->setCaption(QStringLiteral("组"));
        g->titleRows(0)->cells(c)->setMergeId(c == 0 ? 100 : 1);
        g->titleRows(1)->cells(c)->setCaption(QStringLiteral("列 %1").arg(c));
        g->titleRows(1)->cells(c)->setMergeId(c == 0 ? 100 : -1);
        ts->fieldSettings(c)->setDisplayExpr(QLatin1String(exprs[c]));
    }
    ts->fieldSettings(1)->setEditFieldName(QStringLiteral("name"));
    return g;
}

void report(const char *what, double value, double target)
{
    std::printf("%-34s %9.2f ms   target %6.0f ms   %s\n", what, value, target, target <= 0 ? "" : value <= target ? "ok" : "SLOW");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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
    std::vector<double> builds;
    for (int i = 0; i < 5; ++i) {
        source.setActive(false);
        const auto a = Clock::now();
        source.setViews({view});
        source.setActive(true);
        builds.push_back(ms(a, Clock::now()));
    }
    report("rows and model built", median(builds), 200);

    QVTTableView grid;
    grid.setModel(&gridModel);
    grid.resize(1000, 700);
    grid.show();
    app.processEvents();
    QPixmap pix(grid.viewport()->size());
    auto paint = [&] {
        const auto a = Clock::now();
        grid.viewport()->render(&pix);
        return ms(a, Clock::now());
    };
    paint();
    std::vector<double> screens, scrolls;
    for (int i = 0; i < 15; ++i)
        screens.push_back(paint());
    report("one screen painted", median(screens), 20);
    QScrollBar *bar = grid.verticalScrollBar();
    for (int i = 0; i < 15; ++i) {
        const auto a = Clock::now();
        bar->setValue(bar->value() + bar->pageStep() * 37);
        app.processEvents();
        grid.viewport()->render(&pix);
        scrolls.push_back(ms(a, Clock::now()));
    }
    report("page scrolled and painted", median(scrolls), 20);

    std::vector<double> resets;
    for (int i = 0; i < 5; ++i) {
        const auto a = Clock::now();
        view.setFilter(i % 2 ? QString() : QStringLiteral("qty <> 3"));
        source.refresh();
        app.processEvents();
        grid.viewport()->render(&pix);
        resets.push_back(ms(a, Clock::now()));
    }
    report("new filter, reset with view, paint", median(resets), 0);

    std::vector<double> edits;
    for (int i = 0; i < 5; ++i) {
        const auto a = Clock::now();
        gridModel.setData(gridModel.index(3, 1), QStringLiteral("改 %1").arg(i));
        app.processEvents(); // the coalesced refresh
        grid.viewport()->render(&pix);
        edits.push_back(ms(a, Clock::now()));
    }
    report("edit, refresh and repaint", median(edits), 0);

    const QModelIndex cell = gridModel.index(rows / 2, 4);
    const int calls = 20000;
    const auto a = Clock::now();
    for (int i = 0; i < calls; ++i)
        (void)gridModel.data(cell);
    std::printf("%-34s %9.2f us\n", "data() of an expression cell", ms(a, Clock::now()) * 1000.0 / calls);
    return 0;
}
