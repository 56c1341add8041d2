// The tracking-detail query over 10 plans, 10^4 components and 30
// procedures: the query table, its layout and rows next to plain SQLite
// joining the same rows into a temporary table (goals: 1 s and 2x); the
// grid's first screen with its row buttons (goal: 200 ms) and a page
// scroll (goal: 16 ms); a filter with a term per procedure next to SQLite
// evaluating the same condition on a copy (goals: 100 ms and 2x); exporting
// 500 labels next to a hand loop drawing the same labels with QPainter and
// saving them (goal: 1.3x); the query page's first screen, the page shown
// again and its spreadsheet export (goals: 500 ms and 1.3x the build,
// 16 ms, 1.5x a hand QXmlStreamWriter loop). Each side runs several times,
// alternating, and is judged on its first call and warm (the median of the
// calls after it); each figure is printed with met / not met. Arguments name the parts to run
// (build, filter, grid, export, page); none runs all.
#include "TrackBenchHelpers.h"

#include <BenchProject.h>
#include <BenchTiming.h>
#include <MirelProject.h>
#include <PrintEdoInfoDialog.h>
#include <QRWidget.h>
#include <QueryTrackDetail.h>
#include <QueryTrackDetailActions.h>
#include <QueryTrackDetailDataMgr.h>
#include <KorvanTableViewToExcel.h>
#include <TrackLabelContent.h>

#include <KRVMessages.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <QVTGridDataSourceModel.h>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVT.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTRecordList.h>
#include <QVTTableView.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <array>
#include <cstdio>

namespace {

constexpr int kPlans = 10;
// Spread over 10 plans this is 1,000 components per plan. With 6 stages of 5 procedures each
// component has 30 procedure rows, 300,000 in all.
constexpr int kComponents = 10000;
constexpr int kStages = 6;
constexpr int kPerStage = 5;
constexpr int kLabels = 500;
constexpr int kRuns = 3;

using trackbench::add;
using trackbench::exec;
using trackbench::table;

// The procedure ids keep the order in which they were added, and the generated columns of both
// sides follow it. The plans are what the manager and the query page are asked to show.
struct Data {
    QList<quint64> procedures;
    QVTRecordList plans = QVTRecordList::create();
};

Data build()
{
    Data s;
    const quint64 item = add("craft_library", {{"name", "项"}, {"craft_type", "TrackItem"}}).id64();
    for (int st = 0; st < kStages; ++st) {
        const quint64 stage = add("craft_library", {{"name", QStringLiteral("段%1").arg(st)}, {"craft_type", "Stage"},
                                                    {"parent_id", item}, {"order_no", st}}).id64();
        for (int p = 0; p < kPerStage; ++p)
            s.procedures.append(add("craft_library", {{"name", QStringLiteral("工%1").arg(p)},
                                                      {"craft_type", "Procedure"}, {"parent_id", stage}}).id64());
    }
    // The cloud ids u0 to u19 are what track_user refers to below, so this count and the % 20
    // there must stay equal.
    for (int m = 0; m < 20; ++m)
        add("project_member", {{"name", QStringLiteral("人%1").arg(m)}, {"user_cloud_id", QStringLiteral("u%1").arg(m)}});
    QVTTable details = table("matter_track_detail"), procs = table("matter_track_detail_procedure");
    // Components and procedure rows are gathered in two lists and appended in one call each,
    // instead of 310,000 single appends.
    QVTRecordList d = QVTRecordList::create(), p = QVTRecordList::create();
    for (int plan = 0; plan < kPlans; ++plan) {
        const QVTRecord pr = add("matter_track", {{"name", QStringLiteral("计划%1").arg(plan)}, {"craft_id", item}});
        s.plans.add(pr);
        for (int i = 0; i < kComponents / kPlans; ++i) {
            QVTRecord r = details.newRecord();
            r.setAsUInt64("matter_track_id", pr.id64());
            r.setAsString("name", QStringLiteral("桩%1-%2").arg(plan).arg(i));
            r.setAsString("code", QStringLiteral("ZJ-%1").arg(i));
            r.setAsString("type", "Multi");
            r.setAsInteger("order_no", i + 1);
            r.setAsInteger("real_no", i + 1);
            d.add(r);
            for (int k = 0; k < s.procedures.size(); ++k) {
                QVTRecord q = procs.newRecord();
                // The component is not in its table yet at this point; newRecord has already given
                // it the id that its procedure rows store.
                q.setAsUInt64("matter_track_detail_id", r.id64());
                q.setAsUInt64("craft_procedure_id", s.procedures[k]);
                // Neighbouring components and procedures get different people and days. Component
                // 3 with procedure 29 gives 32, hence user u12 and day 5.
                q.setAsString("track_user", QStringLiteral("u%1").arg((i + k) % 20));
                q.setAsString("plan_finish_time", QStringLiteral("2024-05-%1").arg(1 + (i + k) % 28));
                p.add(q);
            }
        }
    }
    details.append(d);
    procs.append(p);
    return s;
}

// Binds the texts and steps the statement once.
void insertRow(sqlite3_stmt *st, const QVector<QVariant> &values)
{
    // SQLite counts parameters from 1 while the vector counts from 0. sqlite3_reset below keeps
    // old bindings, so each row has to supply a value for every mark of the statement.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        if (v.type() == QVariant::String) {
            const QByteArray t = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because t is destroyed
            // at the end of this block, before the statement is stepped.
            sqlite3_bind_text(st, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
        } else if (v.type() == QVariant::Double) {
            sqlite3_bind_double(st, i + 1, v.toDouble());
        } else if (v.isNull()) {
            // A null QString still has the variant type String, so it has taken the first branch
            // and is stored as empty text, not as NULL.
            sqlite3_bind_null(st, i + 1);
        } else {
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        }
    }
    sqlite3_step(st);
    sqlite3_reset(st);
}

// The project's component and procedure rows in SQLite (not timed).
sqlite3 *projectCopy()
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    // The indexes on the plan of a component and on the component of a procedure row serve the
    // joins of the plain side, so it is not measured against full scans of 300,000 rows.
    exec(db, "CREATE TABLE plan(id INTEGER PRIMARY KEY, item INTEGER);"
             "CREATE TABLE craft(id INTEGER PRIMARY KEY, parent INTEGER, type TEXT);"
             "CREATE TABLE detail(id INTEGER PRIMARY KEY, plan INTEGER, code TEXT, name TEXT, position TEXT,"
             " real_no INTEGER, order_no INTEGER);"
             "CREATE INDEX detail_plan ON detail(plan);"
             "CREATE TABLE proc(detail INTEGER, proc INTEGER, track_user TEXT, plan_finish TEXT);"
             "CREATE INDEX proc_detail ON proc(detail);"
             "CREATE TABLE member(cloud_id TEXT PRIMARY KEY, name TEXT);");
    // One transaction around all the copies; without it each inserted row would be a transaction
    // of its own.
    exec(db, "BEGIN");
    // Prepares the statement once and runs it for each record of the named table. The row function
    // must return its values in the column order of the SQL table.
    const auto copy = [db](const char *sql, const char *tableName, const std::function<QVector<QVariant>(const QVTRecord &)> &row) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        const QVTTable t = table(tableName);
        for (int i = 0; i < t.recordCount(); ++i)
            insertRow(st, row(t.records(i)));
        sqlite3_finalize(st);
    };
    // Project ids are unsigned 64-bit numbers but an SQLite INTEGER is signed. Dropping the lowest
    // bit makes them fit: 9223372036854775810 becomes 4611686018427387905. Other places that name
    // an id on the SQLite side must shift it the same way, and two ids differing only in that bit
    // would become one. A missing parent stays 0.
    const auto id = [](quint64 v) { return QVariant(qint64(v >> 1)); };
    copy("INSERT INTO plan VALUES(?,?)", "matter_track",
         [&](const QVTRecord &r) { return QVector<QVariant>{id(r.id64()), id(r.asUInt64("craft_id"))}; });
    copy("INSERT INTO craft VALUES(?,?,?)", "craft_library", [&](const QVTRecord &r) {
        return QVector<QVariant>{id(r.id64()), id(r.asUInt64("parent_id")), r.asString("craft_type")};
    });
    copy("INSERT INTO detail VALUES(?,?,?,?,?,?,?)", "matter_track_detail", [&](const QVTRecord &r) {
        return QVector<QVariant>{id(r.id64()), id(r.asUInt64("matter_track_id")), r.asString("code"), r.asString("name"),
                                 r.asString("position"), r.asInteger("real_no"), r.asInteger("order_no")};
    });
    copy("INSERT INTO proc VALUES(?,?,?,?)", "matter_track_detail_procedure", [&](const QVTRecord &r) {
        return QVector<QVariant>{id(r.asUInt64("matter_track_detail_id")), id(r.asUInt64("craft_procedure_id")),
                                 r.asString("track_user"), r.asString("plan_finish_time")};
    });
    copy("INSERT INTO member VALUES(?,?)", "project_member",
         [&](const QVTRecord &r) { return QVector<QVariant>{r.asString("user_cloud_id"), r.asString("name")}; });
    exec(db, "COMMIT");
    // The connection passes to the caller, and main closes it.
    return db;
}

double sqliteQueryRows(sqlite3 *db, const Data &s)
{
    QStringList cols;
    // Turns the procedure rows of a component into columns. CASE yields NULL for rows of other
    // procedures and MAX skips NULL, so the one matching row supplies the value. Each procedure
    // adds three columns, 90 for the 30 procedures, with the third left NULL.
    for (quint64 p : s.procedures) {
        const qint64 id = qint64(p >> 1);
        cols << QStringLiteral("MAX(CASE WHEN p.proc = %1 THEN m.name END) AS t_%1").arg(id)
             << QStringLiteral("MAX(CASE WHEN p.proc = %1 THEN p.plan_finish END) AS p_%1").arg(id)
             << QStringLiteral("NULL AS r_%1").arg(id);
    }
    // ps: the procedures of each plan's item, as the manager fetches them once per plan
    const QString sql = QStringLiteral(
        "BEGIN; DROP TABLE IF EXISTS temp.q;"
        "CREATE TEMP TABLE q AS WITH ps AS (SELECT pl.id AS plan, c.id AS proc FROM plan pl, craft c"
        " LEFT JOIN craft s ON s.id = c.parent WHERE c.type = 'Procedure' AND (c.parent = pl.item OR s.parent = pl.item))"
        " SELECT d.id, d.plan, d.code, d.name, d.position, d.real_no, '' AS floor, '' AS segment, %1"
        " FROM detail d LEFT JOIN proc p ON p.detail = d.id"
        " LEFT JOIN member m ON m.cloud_id = p.track_user"
        " WHERE EXISTS (SELECT 1 FROM ps WHERE ps.plan = d.plan AND ps.proc = p.proc)"
        " GROUP BY d.id ORDER BY d.plan, d.order_no; COMMIT;").arg(cols.join(QStringLiteral(", ")));
    // Composing the SQL text is not timed. The table is dropped and created inside the statement,
    // so from the second run on the time includes removing the previous result.
    QElapsedTimer t;
    t.start();
    exec(db, sql);
    return t.nsecsElapsed() / 1e6;
}

using benchtiming::Rounds;
using benchtiming::verdict;

// Ours against the plain side, first call and warm; goalMs 0 is no time goal.
void ratioLine(const char *what, const Rounds &ours, const Rounds &theirs, double goalMs, double goalRatio)
{
    // Only the first call is held to the time goal; the ratio line is printed in either case.
    if (goalMs > 0)
        benchtiming::printGoal((std::string(what) + ", first call").c_str(), ours.first, goalMs);
    benchtiming::printRatio(what, "ours", ours, "plain", theirs, goalRatio);
}

// For a single figure without a plain side. A time equal to the goal counts as met.
void goalLine(const char *what, double ms, double goalMs)
{
    std::printf("%-34s %9.1f ms  (goal <= %.0f ms: %s)\n", what, ms, goalMs, verdict(ms <= goalMs));
}

void benchBuild(QueryTrackDetailDataMgr &mgr, const Data &s, sqlite3 *db)
{
    Rounds ours, sql;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        // The three steps rebuild the manager's table, layout and rows in each run. The last run
        // leaves them in mgr, where the filter, grid and export parts find them.
        mgr.buildTableSchema(s.plans);
        mgr.buildGridSetting(s.plans, QueryTrackDetail::captionMeasure());
        mgr.fillRows(s.plans);
        ours.add(t.nsecsElapsed() / 1e6);
        // The plain side runs right after ours on the same plans, so a slow spell of the machine
        // tends to hit both.
        sql.add(sqliteQueryRows(db, s));
    }
    std::printf("query rows: %d\n", mgr.tempTable().recordCount());
    ratioLine("schema + layout + rows", ours, sql, 1000, 2);
}

void benchGrid(QueryTrackDetailDataMgr &mgr, const QVTRecordList &plans)
{
    QueryTrackDetailActions actions(mgr);
    Rounds first;
    // Starts far above any real time in milliseconds, so the first scroll replaces it.
    double scroll = 1e9, longestScroll = 0;
    std::vector<double> scrolls;
    std::array<double, 4> scrollParts{};
    for (int run = 0; run < kRuns; ++run) {
        // A new view per run, so each first screen is built from nothing. Source and model have
        // the view as parent and go away with it.
        QVTTableView view;
        view.resize(1400, 800);
        auto *source = new QVTGridDataSource(&view);
        auto *model = new QVTGridDataSourceModel(&view);
        model->setDataSource(source);
        view.setModel(model);
        // The clock starts after the source and model are connected, so it covers taking over the
        // layout, loading the rows, showing, placing the buttons and painting.
        QElapsedTimer t;
        t.start();
        // Takes the layout out of the manager, which is why one must have been built beforehand,
        // by benchBuild, by main or at the end of the previous run.
        source->setGridSetting(mgr.takeGridSetting());
        source->setViews({mgr.tempTable().createView()});
        source->setActive(true);
        view.show();
        actions.placeRowButtons(model, &view);
        view.repaint();
        QApplication::processEvents();
        first.add(t.nsecsElapsed() / 1e6);
        for (int page = 1; page <= 5; ++page) {
            QElapsedTimer s;
            s.start();
            // Goes to whole multiples of the page step. The scroll bar limits the value to its
            // maximum.
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->pageStep() * page);
            const double moved = s.nsecsElapsed() / 1e6;
            // The buttons are placed again after each move and before painting, so their cost
            // belongs to the scroll.
            actions.placeRowButtons(model, &view);
            const double placed = s.nsecsElapsed() / 1e6;
            view.repaint();
            const double painted = s.nsecsElapsed() / 1e6;
            QApplication::processEvents();
            const double total = s.nsecsElapsed() / 1e6;
            longestScroll = std::max(longestScroll, total);
            scrolls.push_back(total);
            if (total < scroll) {
                scroll = total;
                // The readings are cumulative, so each part is a difference. Readings of 2, 5, 11
                // and 12 ms give 2 for the scroll, 3 for the buttons, 6 for painting and 1 for
                // events.
                scrollParts = {moved, placed - moved, painted - placed, total - painted};
            }
        }
        // the grid owns this layout; the next run needs one of its own
        mgr.buildGridSetting(plans, QueryTrackDetail::captionMeasure());
    }
    goalLine("first screen with row buttons", first.first, 200);
    goalLine("  the same, warm", first.warm(), 200);
    // The goal is judged on the median of all 15 scrolls; the longest and the fastest are printed
    // for information.
    goalLine("page scroll, median", benchtiming::median(scrolls), 16);
    std::printf("  the longest of the %d page scrolls %.1f ms; the fastest %.1f ms, of which: scroll %.1f, row buttons "
                "%.1f, painting %.1f, events %.1f ms\n", 5 * kRuns, longestScroll, scroll, scrollParts[0],
                scrollParts[1], scrollParts[2], scrollParts[3]);
}

void benchFilter(QueryTrackDetailDataMgr &mgr, const Data &s)
{
    QStringList ours, theirs;
    for (int k = 0; k < s.procedures.size(); ++k) {
        // The manager's field name carries the full id, while the SQLite column carries the
        // shifted one.
        const QString field = QStringLiteral("_%1_tracker").arg(s.procedures[k]);
        // QString::arg leaves %% as it is, so the pattern keeps two percent signs, which match the
        // same as one in SQL. Where the columns hold member names, term 2 asks for 人2 and leaves
        // just the components with i % 20 equal to 0: 50 per plan, 500 in all.
        ours << QStringLiteral("(%1 like '%%人%2%%')").arg(field).arg(k % 20);
        theirs << QStringLiteral("(t_%1 LIKE '%%人%2%%')").arg(qint64(s.procedures[k] >> 1)).arg(k % 20);
    }
    const QString filter = ours.join(QStringLiteral(" and "));
    // the copy the plain side filters: the query table's tracker columns
    sqlite3 *db = nullptr;
    // A database of its own, because the filter is to be compared on the finished query table and
    // not on the project's source rows.
    sqlite3_open(":memory:", &db);
    QStringList cols;
    for (quint64 p : s.procedures)
        cols << QStringLiteral("t_%1 TEXT").arg(qint64(p >> 1));
    exec(db, QStringLiteral("CREATE TABLE q(id INTEGER, %1)").arg(cols.join(QStringLiteral(", "))));
    exec(db, "BEGIN");
    sqlite3_stmt *st = nullptr;
    QStringList marks;
    // Runs up to and including the size because the id needs a mark too: 31 marks for 30
    // procedures.
    for (int i = 0; i <= s.procedures.size(); ++i)
        marks << QStringLiteral("?");
    sqlite3_prepare_v2(db, QStringLiteral("INSERT INTO q VALUES(%1)").arg(marks.join(QLatin1Char(','))).toUtf8().constData(),
                       -1, &st, nullptr);
    const QVTTable q = mgr.tempTable();
    for (int i = 0; i < q.recordCount(); ++i) {
        const QVTRecord r = q.records(i);
        QVector<QVariant> values{qint64(r.id64() >> 1)};
        // The values follow the procedure order that also named the columns, so each tracker text
        // lands in the column of its procedure.
        for (quint64 p : s.procedures)
            values.append(r.asString(QStringLiteral("_%1_tracker").arg(p)));
        insertRow(st, values);
    }
    // The insert statement is finished here because the same pointer is used for the count query
    // below.
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    const QByteArray sql = QStringLiteral("SELECT COUNT(*) FROM q WHERE %1").arg(theirs.join(QStringLiteral(" AND "))).toUtf8();
    Rounds oursTimes, sqlTimes;
    int found = 0, foundSql = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        // The filter is handed over as text, so reading it is part of our time. For the same
        // reason the plain side prepares its statement inside the clock.
        found = q.createRecordList(filter).count();
        oursTimes.add(t.nsecsElapsed() / 1e6);
        t.restart();
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            foundSql = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlTimes.add(t.nsecsElapsed() / 1e6);
    }
    // The two counts stand side by side so that a difference between the filters can be seen;
    // nothing stops on one.
    std::printf("filter rows: %d (plain %d)\n", found, foundSql);
    ratioLine("filter, a term per procedure", oursTimes, sqlTimes, 100, 2);
    sqlite3_close(db);
}

// The same label drawn by hand: QR code and the default lines, saved.
void handLabels(const QVTRecordList &rows, const QString &folder)
{
    const QFont font = QApplication::font();
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecord r = rows.records(i);
        QRWidget qr;
        // With a margin of 2 pixels on either side the 130 pixel code fills the image height of
        // 134.
        qr.setFixedSize(130, 130);
        qr.setQRData(TrackLabelContent::scanLink(QString(), QStringLiteral("1"),
                                                 QStringLiteral("%1;%2").arg(r.asUInt64("matter_track_id")).arg(r.id64())),
                     3);
        QImage image(360, 134, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it is filled before anything is drawn.
        image.fill(Qt::white);
        QPainter p(&image);
        qr.render(&p, QPoint(2, 2));
        p.setFont(font);
        const QStringList lines = {QStringLiteral("跟踪编号 : ") + r.asString("code"),
                                   QStringLiteral("跟踪名称 : ") + r.asString("name"),
                                   QStringLiteral("位置 : ") + r.asString("position")};
        // The text starts at x = 145, right of the code, which ends at 132. The baselines of the
        // three lines are at 30, 52 and 74.
        for (int l = 0; l < lines.size(); ++l)
            p.drawText(145, 30 + 22 * l, lines[l]);
        // The painter has to let go of the image before it is saved.
        p.end();
        image.save(QStringLiteral("%1/hand_%2.png").arg(folder).arg(i));
    }
}

void benchExport(QueryTrackDetailDataMgr &mgr)
{
    QueryTrackDetailActions actions(mgr);
    QVTRecordList rows = QVTRecordList::create();
    const QVTTable q = mgr.tempTable();
    // Takes fewer rows when the query table holds less than 500.
    for (int i = 0; i < kLabels && i < q.recordCount(); ++i)
        rows.add(q.records(i));
    // The prompt hook swallows messages, the dialog runner accepts at once and the folder chooser
    // names a temporary folder, so the export runs through without waiting for a user.
    setPromptHook([](const QString &, bool, QWidget *) {});
    QueryTrackDetailActions::setLabelDialogRunner([](PrintEdoInfoDialog &) { return int(QDialog::Accepted); });
    Rounds oursTimes, handTimes;
    for (int run = 0; run < kRuns; ++run) {
        QTemporaryDir ours, hand;
        // The chooser refers to this run's folder object, which is destroyed at the end of the
        // loop body. It must be set again in the next run and cleared after the last one.
        QueryTrackDetailActions::setFolderChooser([&ours] { return ours.path(); });
        QElapsedTimer t;
        t.start();
        actions.exportQrCodes(rows);
        oursTimes.add(t.nsecsElapsed() / 1e6);
        t.restart();
        handLabels(rows, hand.path());
        handTimes.add(t.nsecsElapsed() / 1e6);
        if (run == 0)
            std::printf("labels written: %d (hand %d)\n", int(QDir(ours.path()).entryList(QDir::Files).size()),
                        int(QDir(hand.path()).entryList(QDir::Files).size()));
    }
    ratioLine("export of 500 labels", oursTimes, handTimes, 0, 1.3);
    // The hooks outlive this function, so they are emptied before other parts run.
    QueryTrackDetailActions::setLabelDialogRunner({});
    QueryTrackDetailActions::setFolderChooser({});
    setPromptHook({});
}

// The query page of the "查询统计" tab: its first screen for the ticked
// plans next to the query build alone (goals: 500 ms and 1.3x), the tab
// shown again with nothing changed (goal: 16 ms), and "导出Excel" of that
// grid next to a hand QXmlStreamWriter loop writing the same cells (goal:
// 1.5x).
void handSheet(QVTTableView *view, const QString &fileName)
{
    // QSaveFile writes to a temporary file, and the target appears only with commit() at the end.
    QSaveFile file(fileName);
    file.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&file);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Workbook"));
    xml.writeDefaultNamespace(QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet"));
    xml.writeStartElement(QStringLiteral("Worksheet"));
    xml.writeAttribute(QStringLiteral("ss:Name"), QStringLiteral("构件跟踪"));
    xml.writeStartElement(QStringLiteral("Table"));
    const QAbstractItemModel *model = view->model();
    // The visible columns are collected once, so the header and the rows write the same cells
    // without asking the view again for each one.
    QVector<int> columns;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            columns.append(c);
    // Writes one row, with the text for a column supplied by the caller; the header and the data
    // rows share it.
    const auto row = [&](const std::function<QString(int)> &text) {
        xml.writeStartElement(QStringLiteral("Row"));
        for (int c : columns) {
            xml.writeStartElement(QStringLiteral("Cell"));
            xml.writeStartElement(QStringLiteral("Data"));
            xml.writeAttribute(QStringLiteral("ss:Type"), QStringLiteral("String"));
            xml.writeCharacters(text(c));
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    };
    row([&](int c) { return model->headerData(c, Qt::Horizontal).toString(); });
    for (int r = 0; r < model->rowCount(); ++r)
        row([&](int c) { return model->index(r, c).data().toString(); });
    // Also closes the Table, Worksheet and Workbook elements, which are still open here.
    xml.writeEndDocument();
    file.commit();
}

void benchPage(const Data &s)
{
    Rounds build, first, again, repaint, sheet, hand;
    for (int run = 0; run < kRuns; ++run) {
        {
            // A manager of its own in each run, so the build is measured from an empty state and
            // does not depend on the parts run before.
            QueryTrackDetailDataMgr alone;
            QElapsedTimer t;
            t.start();
            alone.buildTableSchema(s.plans);
            alone.buildGridSetting(s.plans, QueryTrackDetail::captionMeasure());
            alone.fillRows(s.plans);
            build.add(t.nsecsElapsed() / 1e6);
        }
        QueryTrackDetail page;
        page.resize(1400, 800);
        page.show();
        // The empty page is constructed and shown before the clock starts, so the first screen
        // covers updateDetails up to the finished painting.
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        page.updateDetails(s.plans);
        page.repaint();
        QApplication::processEvents();
        first.add(t.nsecsElapsed() / 1e6);
        t.restart();
        // The same plans a second time. Events are processed before the reading, so a repaint this
        // call might request is counted.
        page.updateDetails(s.plans);
        QApplication::processEvents();
        again.add(t.nsecsElapsed() / 1e6);
        t.restart();
        // Timed apart, since the page is not forced to repaint when it is shown again with nothing
        // changed.
        page.repaint();
        repaint.add(t.nsecsElapsed() / 1e6);

        QTemporaryDir dir;
        t.restart();
        // Setting up the exporter is inside the clock, just as opening the file is inside the hand
        // loop's.
        KorvanTableViewToExcel exporter;
        exporter.load(QString());
        exporter.setTableView(page.tableView());
        exporter.setTitleRows(true);
        exporter.setFooterRows(false);
        // save() is called only after doExport has succeeded; written reports both.
        const bool written = exporter.doExport(QStringLiteral("构件跟踪")) && exporter.save(dir.filePath("ours.xls"));
        sheet.add(t.nsecsElapsed() / 1e6);
        t.restart();
        handSheet(page.tableView(), dir.filePath("hand.xls"));
        hand.add(t.nsecsElapsed() / 1e6);
        if (run == 0)
            std::printf("page rows: %d, sheet written: %d (%lld bytes, hand %lld bytes)\n",
                        page.detailModel()->rowCount(), int(written), QFileInfo(dir.filePath("ours.xls")).size(),
                        QFileInfo(dir.filePath("hand.xls")).size());
    }
    // Sets the page's first screen against the bare manager build of the same run, so the ratio
    // shows what the page adds.
    ratioLine("query tab, first screen", first, build, 500, 1.3);
    goalLine("query tab shown again, first call", again.first, 16);
    goalLine("query tab shown again, warm", again.warm(), 16);
    std::printf("  (a full repaint of the page besides: first %.1f ms, warm %.1f ms)\n", repaint.first, repaint.warm());
    ratioLine("grid to .xls", sheet, hand, 0, 1.5);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("query"));
    if (!project.isOpen())
        return 1;
    // The project must be filled before projectCopy reads it, and the plans in s are used by all
    // later steps.
    const Data s = build();
    sqlite3 *db = projectCopy();
    QueryTrackDetailDataMgr mgr;
    // Named parts only (build, filter, grid, export), for profiling one.
    const QStringList only = app.arguments().mid(1);
    // Without arguments every part runs. A name that matches no part selects nothing, and the
    // program still ends with 0.
    const auto wanted = [&only](const char *part) { return only.isEmpty() || only.contains(QLatin1String(part)); };
    if (wanted("build")) {
        benchBuild(mgr, s, db);
    } else {
        // The filter, grid and export parts read the manager's table and layout, so these are made
        // untimed when the build part is left out.
        mgr.buildTableSchema(s.plans);
        mgr.buildGridSetting(s.plans, QueryTrackDetail::captionMeasure());
        mgr.fillRows(s.plans);
    }
    // Only the build part uses this copy; the filter part opens its own.
    sqlite3_close(db);
    if (wanted("filter"))
        benchFilter(mgr, s);
    if (wanted("grid"))
        benchGrid(mgr, s.plans);
    if (wanted("export"))
        benchExport(mgr);
    if (wanted("page"))
        benchPage(s);
    return 0;
}
