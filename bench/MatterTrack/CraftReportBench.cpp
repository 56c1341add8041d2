// A craft report's data model over 10^4 components with 50 procedures, 20
// expand columns and 10 report properties: loading the structure and
// refreshing the rows, next to plain SQLite building the same rows with one
// statement into a temporary table (goals: 1 s and 2x). Each side runs
// several times, alternating, and is judged on its first call and warm (the
// median of the calls after it), each figure with met / not met.
#include "TrackBenchHelpers.h"

#include <BenchProject.h>
#include <BenchTiming.h>
#include <CraftReportDataMgr.h>
#include <Edo.h>
#include <EdoManager.h>
#include <MirelProject.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QVT.h>
#include <QVTRecordList.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The sizes multiply: 10,000 components bring 10,000 element links, 200,000 expand values, 500,000
// procedure rows (5 stages of 10 for each component) and 100,000 element properties. kComponents
// is the total over the plans and is divided by kPlans, so it has to stay a multiple of kPlans for
// the total to come out exactly.
constexpr int kPlans = 10;
constexpr int kComponents = 10000;
constexpr int kStages = 5;
constexpr int kPerStage = 10;
constexpr int kExpandColumns = 20;
constexpr int kProperties = 10;
// Rows pick a member and a floor by remainder, so both counts must be above zero. The picks then
// stay within the rows that build adds: users u0 to u19 and floors 1 to 30.
constexpr int kMembers = 20;
constexpr int kFloors = 30;
// The elements and the property mappings both carry this type, and the SQL joins them on it. If
// the two sides differed, the property columns of the SQLite rows would be NULL.
constexpr int kElementType = 11;
constexpr int kRuns = 3;

using trackbench::add;
using trackbench::exec;
using trackbench::table;

// What build hands to the timed part: the ids that become columns, in the order they were added,
// the report's record, and the first component, which refreshReportData receives. The ids are the
// project's own; sqliteRows shifts them itself when it names its columns.
struct Data {
    QList<quint64> procedures, columns, properties;
    QVTRecord report, chosen;
};

// Must run before the first floor row is added, because add finds the table by its name.
void addFloorTable()
{
    QVTModel m = MirelProject::instance()->mainModel();
    // The fields and the table are added between the two setMode calls, and rows are written only
    // after the second.
    m.setMode(0);
    QVTTables tables = m.findDatabase(QStringLiteral("DB")).tables();
    QVTTable t = tables.New(0);
    t.setName(QStringLiteral("floor"));
    for (const auto &f : {std::make_pair(qfkPrimaryKey, "id"), std::make_pair(qfkData, "name")}) {
        QVTFieldSchema s = t.tableSchema().fieldSchemas().add(f.first);
        s.setFieldName(QLatin1String(f.second));
        s.setDataType(f.first == qfkPrimaryKey ? qdtUInt64 : qdtString);
    }
    tables.add(t);
    m.setMode(2);
}

// Fills the project tables and gives the manager one element per component. Parents are added
// before children, since a child row stores its parent's id. Values are computed from the loop
// indexes, not drawn at random, so the amount and spread of the data are the same at each start.
Data build(EdoManager &manager)
{
    Data s;
    addFloorTable();
    // Floors get their ids by hand, 1 to 30, because the components below work out floor_id as 1 +
    // i % kFloors and do not look it up.
    for (int f = 1; f <= kFloors; ++f)
        add("floor", {{"id", quint64(f)}, {"name", QStringLiteral("%1F").arg(f)}});
    const quint64 item = add("craft_library", {{"name", "项"}, {"craft_type", "TrackItem"}}).id64();
    for (int st = 0; st < kStages; ++st) {
        const quint64 stage = add("craft_library", {{"name", QStringLiteral("段%1").arg(st)}, {"craft_type", "Stage"},
                                                    {"parent_id", item}, {"order_no", st}}).id64();
        // The procedure ids are gathered stage by stage, so entry 23 is the fourth procedure of
        // the third stage.
        for (int p = 0; p < kPerStage; ++p)
            s.procedures.append(add("craft_library", {{"name", QStringLiteral("工%1").arg(p)},
                                                      {"craft_type", "Procedure"}, {"parent_id", stage}}).id64());
    }
    for (int c = 0; c < kExpandColumns; ++c)
        s.columns.append(add("matter_track_expand_column", {{"craft_id", item}, {"name", QStringLiteral("列%1").arg(c)},
                                                            {"type", 1}, {"order_no", c + 1}}).id64());
    for (int m = 0; m < kMembers; ++m)
        add("project_member", {{"name", QStringLiteral("人%1").arg(m)}, {"user_cloud_id", QStringLiteral("u%1").arg(m)}});
    s.report = add("craft_report", {{"craft_id", item}, {"name", "报表"}});
    // A report property reaches an element through its code: the value row ties the report's
    // property to a property of the element type, and that one has a code such as P4. The elements
    // below must use the same codes as keys, or nothing matches.
    for (int k = 0; k < kProperties; ++k) {
        const quint64 typeProperty = add("element_type_property", {{"element_type_id", kElementType},
                                                                   {"code", QStringLiteral("P%1").arg(k)},
                                                                   {"name", QStringLiteral("属性%1").arg(k)}}).id64();
        const quint64 prop = add("craft_report_prop", {{"craft_report_id", s.report.id64()},
                                                       {"name", QStringLiteral("属性%1").arg(k)}}).id64();
        add("craft_report_prop_value", {{"craft_report_prop_id", prop}, {"element_type_id", kElementType},
                                        {"element_type_property_id", typeProperty}});
        s.properties.append(prop);
    }
    QVTTable details = table("matter_track_detail"), procs = table("matter_track_detail_procedure");
    QVTTable edos = table("matter_track_detail_edo"), expand = table("matter_track_detail_expand_data");
    // Records are gathered here so that each of the four big tables gets a single append. The ids
    // of new records are already used in links before that append.
    QVTRecordList d = QVTRecordList::create(), p = QVTRecordList::create(), e = QVTRecordList::create(),
                  x = QVTRecordList::create();
    quint64 edoId = 1000;
    for (int plan = 0; plan < kPlans; ++plan) {
        const QVTRecord pr = add("matter_track", {{"name", QStringLiteral("计划%1").arg(plan)}, {"craft_id", item}});
        for (int i = 0; i < kComponents / kPlans; ++i) {
            QVTRecord r = details.newRecord();
            r.setAsUInt64("matter_track_id", pr.id64());
            r.setAsString("name", QStringLiteral("桩%1-%2").arg(plan).arg(i));
            r.setAsString("code", QStringLiteral("ZJ-%1").arg(i));
            r.setAsString("type", "Multi");
            // The floors repeat every 30 components: i = 0 gives floor 1, i = 29 floor 30 and i =
            // 30 floor 1 again.
            r.setAsUInt64("floor_id", quint64(1 + i % kFloors));
            r.setAsInteger("order_no", i + 1);
            d.add(r);
            // Only the first component of the first plan is kept; after that chosen is no longer
            // null.
            if (s.chosen.isNull())
                s.chosen = r;
            QVTRecord link = edos.newRecord();
            link.setAsUInt64("matter_track_detail_id", r.id64());
            link.setAsUInt64("edo_id", ++edoId);
            e.add(link);
            auto *edo = new Edo(edoId, 1);
            edo->setTypeId(kElementType);
            QMap<QString, EdoProperty> props;
            for (int k = 0; k < kProperties; ++k) {
                EdoProperty ep;
                ep.code = QStringLiteral("P%1").arg(k);
                ep.value = QStringLiteral("%1.%2").arg(i).arg(k);
                // Properties 0, 3, 6 and 9 are not shown, so the SQL statement drops them and
                // fills six of the ten property columns.
                ep.shown = k % 3 != 0;
                props.insert(ep.code, ep);
            }
            edo->setProperty(props);
            manager.addEdo(edo);
            for (int c = 0; c < kExpandColumns; ++c) {
                QVTRecord v = expand.newRecord();
                v.setAsUInt64("matter_track_detail_id", r.id64());
                v.setAsUInt64("expand_column_id", s.columns[c]);
                v.setAsString("value", QStringLiteral("v%1-%2").arg(i).arg(c));
                x.add(v);
            }
            for (int k = 0; k < s.procedures.size(); ++k) {
                QVTRecord q = procs.newRecord();
                q.setAsUInt64("matter_track_detail_id", r.id64());
                q.setAsUInt64("craft_procedure_id", s.procedures[k]);
                // The sum i + k sets the user, the days and whether the work is done. For i = 3
                // and k = 22 it is 25: user u5, planned finish on day 26, and no real times
                // because the sum is odd. The remainder by 28 keeps the day valid in each of the
                // months used.
                q.setAsString("track_user", QStringLiteral("u%1").arg((i + k) % kMembers));
                q.setAsString("plan_finish_time", QStringLiteral("2024-05-%1").arg(1 + (i + k) % 28, 2, 10, QLatin1Char('0')));
                if ((i + k) % 2 == 0) {
                    q.setAsString("real_start_time", QStringLiteral("2024-04-%1").arg(1 + (i + k) % 28, 2, 10, QLatin1Char('0')));
                    q.setAsString("real_finish_time", QStringLiteral("2024-06-%1").arg(1 + (i + k) % 28, 2, 10, QLatin1Char('0')));
                }
                p.add(q);
            }
        }
    }
    // The components go in first, then the rows that refer to them.
    details.append(d);
    edos.append(e);
    expand.append(x);
    procs.append(p);
    return s;
}

// Runs a prepared insert for one row and resets it for the next. The values must stand in the
// order of the statement's question marks and cover all of them, because a reset keeps the earlier
// bindings. SQLite counts parameters from 1, hence i + 1.
void insertRow(sqlite3_stmt *st, const QVector<QVariant> &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        if (v.type() == QVariant::String) {
            const QByteArray t = v.toString().toUtf8();
            // The bytes are gone before the statement is stepped, so SQLITE_TRANSIENT is needed to
            // make SQLite take its own copy.
            sqlite3_bind_text(st, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT);
        } else if (v.type() == QVariant::Double) {
            sqlite3_bind_double(st, i + 1, v.toDouble());
        } else if (v.isNull()) {
            // An empty QVariant has neither of the types tested above and ends here. A null string
            // does not: it is bound as text of length zero.
            sqlite3_bind_null(st, i + 1);
        } else {
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        }
    }
    sqlite3_step(st);
    sqlite3_reset(st);
}

// Halves an id so that one with the top bit set still fits SQLite's signed 64-bit integer. The
// lowest bit is lost (12 and 13 both give 6), so ids must differ in more than that bit, and both
// sides of a comparison must be shifted alike.
QVariant id(quint64 v)
{
    return QVariant(qint64(v >> 1));
}

// A null field becomes an empty QVariant, which insertRow binds as NULL and the MAX in sqliteRows
// then passes over.
QVariant date(const QVTRecord &r, const char *field)
{
    return r.dataIsNull(QLatin1String(field)) ? QVariant() : QVariant(r.asFloat(QLatin1String(field)));
}

// The project's rows and the elements' properties in SQLite (not timed).
sqlite3 *projectCopy(const EdoManager &manager)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    // The indexes on link, expand and proc lead with the component, by which sqliteRows groups;
    // the one on eprop leads with the element and its code, on which it joins.
    exec(db, "CREATE TABLE plan(id INTEGER PRIMARY KEY, item INTEGER);"
             "CREATE TABLE detail(id INTEGER PRIMARY KEY, plan INTEGER, code TEXT, name TEXT, floor INTEGER);"
             "CREATE INDEX detail_plan ON detail(plan);"
             "CREATE TABLE floor(id INTEGER PRIMARY KEY, name TEXT);"
             "CREATE TABLE link(detail INTEGER, edo INTEGER);"
             "CREATE INDEX link_detail ON link(detail);"
             "CREATE TABLE expand(detail INTEGER, col INTEGER, value TEXT);"
             "CREATE INDEX expand_detail ON expand(detail, col);"
             "CREATE TABLE proc(detail INTEGER, proc INTEGER, track_user TEXT, plan_finish REAL, real_finish REAL,"
             " real_start REAL);"
             "CREATE INDEX proc_detail ON proc(detail, proc);"
             "CREATE TABLE member(cloud_id TEXT PRIMARY KEY, name TEXT);"
             "CREATE TABLE edo(id INTEGER PRIMARY KEY, type INTEGER);"
             "CREATE TABLE eprop(edo INTEGER, code TEXT, value TEXT, shown INTEGER);"
             "CREATE INDEX eprop_edo ON eprop(edo, code);"
             "CREATE TABLE mapping(prop INTEGER, type INTEGER, code TEXT);"
             "CREATE INDEX mapping_prop ON mapping(prop, type);");
    // One transaction around the more than 800,000 inserts spares a commit for each row.
    exec(db, "BEGIN");
    // Prepares the statement once and runs it for each record of the table; row must return the
    // values in the order of the target's columns.
    const auto copy = [db](const char *sql, const char *tableName, const std::function<QVector<QVariant>(const QVTRecord &)> &row) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        const QVTTable t = table(tableName);
        for (int i = 0; i < t.recordCount(); ++i)
            insertRow(st, row(t.records(i)));
        sqlite3_finalize(st);
    };
    copy("INSERT INTO plan VALUES(?,?)", "matter_track",
         [&](const QVTRecord &r) { return QVector<QVariant>{id(r.id64()), id(r.asUInt64("craft_id"))}; });
    // The component and plan ids are shifted, but the floor id is kept whole because the floor
    // table below stores it whole too, and the join compares the two.
    copy("INSERT INTO detail VALUES(?,?,?,?,?)", "matter_track_detail", [&](const QVTRecord &r) {
        return QVector<QVariant>{id(r.id64()), id(r.asUInt64("matter_track_id")), r.asString("code"), r.asString("name"),
                                 qint64(r.asUInt64("floor_id"))};
    });
    copy("INSERT INTO floor VALUES(?,?)", "floor",
         [&](const QVTRecord &r) { return QVector<QVariant>{qint64(r.id64()), r.asString("name")}; });
    // Element ids are also kept whole, here and in the edo and eprop tables, while the component
    // id is shifted to match detail.
    copy("INSERT INTO link VALUES(?,?)", "matter_track_detail_edo", [&](const QVTRecord &r) {
        return QVector<QVariant>{id(r.asUInt64("matter_track_detail_id")), qint64(r.asUInt64("edo_id"))};
    });
    copy("INSERT INTO expand VALUES(?,?,?)", "matter_track_detail_expand_data", [&](const QVTRecord &r) {
        return QVector<QVariant>{id(r.asUInt64("matter_track_detail_id")), id(r.asUInt64("expand_column_id")),
                                 r.asString("value")};
    });
    copy("INSERT INTO proc VALUES(?,?,?,?,?,?)", "matter_track_detail_procedure", [&](const QVTRecord &r) {
        return QVector<QVariant>{id(r.asUInt64("matter_track_detail_id")), id(r.asUInt64("craft_procedure_id")),
                                 r.asString("track_user"), date(r, "plan_finish_time"), date(r, "real_finish_time"),
                                 date(r, "real_start_time")};
    });
    copy("INSERT INTO member VALUES(?,?)", "project_member",
         [&](const QVTRecord &r) { return QVector<QVariant>{r.asString("user_cloud_id"), r.asString("name")}; });
    // The code is looked up while copying, so the timed statement can compare codes directly and
    // needs no join to the element type's properties.
    copy("INSERT INTO mapping VALUES(?,?,?)", "craft_report_prop_value", [&](const QVTRecord &r) {
        const QVTRecord tp = table("element_type_property").findByID64(r.asUInt64("element_type_property_id"));
        return QVector<QVariant>{id(r.asUInt64("craft_report_prop_id")), r.asInteger("element_type_id"), tp.asString("code")};
    });
    // The elements come from the manager and not from a project table, so copy cannot serve them
    // and they get two statements of their own.
    sqlite3_stmt *edo = nullptr, *prop = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO edo VALUES(?,?)", -1, &edo, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO eprop VALUES(?,?,?,?)", -1, &prop, nullptr);
    for (const auto &floor : const_cast<EdoManager &>(manager).getAllEdo()) {
        for (const Edo *e : floor) {
            insertRow(edo, {qint64(e->id()), e->elementTypeID()});
            for (const EdoProperty &p : e->getProperty())
                insertRow(prop, {qint64(e->id()), p.code, p.value, p.shown ? 1 : 0});
        }
    }
    sqlite3_finalize(edo);
    sqlite3_finalize(prop);
    exec(db, "COMMIT");
    return db;
}

// One statement: the component rows joined to their expand values, their
// procedure rows and their elements' mapped properties, each turned into
// columns by a grouped sub-query.
double sqliteRows(sqlite3 *db, const Data &s)
{
    // The first three lists hold the grouped expressions of the sub-queries, and columns holds
    // what the outer select takes from them. Names come from the shifted id: id 84 gives e_42.
    // With 5 fixed columns, 20 expand, 200 procedure and 10 property columns the result has 235.
    QStringList expandCols, procCols, propCols, columns;
    for (quint64 c : s.columns) {
        const qint64 i = qint64(c >> 1);
        // CASE gives NULL for rows of other columns and MAX skips NULL, so the value of the
        // matching row remains. Without a match the cell is NULL; with two matches the larger
        // value would win.
        expandCols << QStringLiteral("MAX(CASE WHEN col = %1 THEN value END) AS e_%1").arg(i);
        columns << QStringLiteral("e.e_%1").arg(i);
    }
    for (quint64 p : s.procedures) {
        const qint64 i = qint64(p >> 1);
        // Each procedure gives four columns: the member's name, found through the user's cloud id,
        // and the planned finish, real finish and real start.
        procCols << QStringLiteral("MAX(CASE WHEN p.proc = %1 THEN m.name END) AS t_%1").arg(i)
                 << QStringLiteral("MAX(CASE WHEN p.proc = %1 THEN p.plan_finish END) AS pe_%1").arg(i)
                 << QStringLiteral("MAX(CASE WHEN p.proc = %1 THEN p.real_finish END) AS re_%1").arg(i)
                 << QStringLiteral("MAX(CASE WHEN p.proc = %1 THEN p.real_start END) AS rs_%1").arg(i);
        columns << QStringLiteral("p.t_%1, p.pe_%1, p.re_%1, p.rs_%1").arg(i);
    }
    for (quint64 p : s.properties) {
        const qint64 i = qint64(p >> 1);
        propCols << QStringLiteral("MAX(CASE WHEN mp.prop = %1 THEN ep.value END) AS v_%1").arg(i);
        columns << QStringLiteral("v.v_%1").arg(i);
    }
    const qint64 item = qint64(s.report.asUInt64("craft_id") >> 1);
    // The left joins keep a component that has no floor, values, procedures or shown properties,
    // with NULL in those cells. The arg call with four strings fills %1 to %4 in one pass, which
    // leaves %5 for the item's shifted id.
    const QString sql = QStringLiteral(
        "BEGIN; DROP TABLE IF EXISTS temp.r;"
        "CREATE TEMP TABLE r AS SELECT d.id, d.code, d.name, f.name AS floor, '' AS segment, %1"
        " FROM plan pl JOIN detail d ON d.plan = pl.id LEFT JOIN floor f ON f.id = d.floor"
        " LEFT JOIN (SELECT detail, %2 FROM expand GROUP BY detail) e ON e.detail = d.id"
        " LEFT JOIN (SELECT p.detail, %3 FROM proc p LEFT JOIN member m ON m.cloud_id = p.track_user"
        "  GROUP BY p.detail) p ON p.detail = d.id"
        " LEFT JOIN (SELECT l.detail, %4 FROM link l JOIN edo x ON x.id = l.edo JOIN mapping mp ON mp.type = x.type"
        "  JOIN eprop ep ON ep.edo = x.id AND ep.code = mp.code AND ep.shown GROUP BY l.detail) v ON v.detail = d.id"
        " WHERE pl.item = %5 ORDER BY pl.rowid, d.rowid; COMMIT;")
                            .arg(columns.join(QStringLiteral(", ")), expandCols.join(QStringLiteral(", ")),
                                 procCols.join(QStringLiteral(", ")), propCols.join(QStringLiteral(", ")))
                            .arg(item);
    // The SQL text is built before the clock starts. The time, in milliseconds, covers dropping
    // the previous run's table, filling the new one and the commit.
    QElapsedTimer t;
    t.start();
    exec(db, sql);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin when the QApplication is built, so the variable has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the manager holds the report widget
    BenchProject project(QStringLiteral("craftreport"));
    if (!project.isOpen())
        return 1;
    EdoManager manager;
    // Code that goes through s_pSelf sees the bench's elements from here on. The old pointer is
    // put back at the end, before the local manager goes out of scope.
    EdoManager *previous = EdoManager::s_pSelf;
    EdoManager::s_pSelf = &manager;
    const Data s = build(manager);
    sqlite3 *db = projectCopy(manager);

    // One object serves all the runs, so only the first run meets it with nothing loaded; the
    // later ones give the warm figure.
    CraftReportDataMgr mgr;
    benchtiming::Rounds ours, sql;
    int rows = 0, fields = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        mgr.loadReportStructure(s.report);
        mgr.refreshReportData(s.chosen);
        ours.add(t.nsecsElapsed() / 1e6);
        sql.add(sqliteRows(db, s));
    }
    rows = mgr.table(QStringLiteral("CraftReport")).recordCount();
    fields = mgr.table(QStringLiteral("CraftReport")).tableSchema().fieldSchemas().count();
    sqlite3_stmt *st = nullptr;
    int sqlRows = 0;
    // The temporary table belongs to this connection, so it is counted before the close. If it
    // cannot be read, the count printed is 0.
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM temp.r", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        sqlRows = sqlite3_column_int(st, 0);
    // The statement must be finalized first, since sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(st);
    sqlite3_close(db);

    std::printf("craft report rows: %d rows of %d fields (SQLite %d rows)\n", rows, fields, sqlRows);
    benchtiming::printGoal("load structure + refresh rows, first call", ours.first, 1000);
    benchtiming::printRatio("load structure + refresh rows", "ours", ours, "plain SQLite", sql, 2);
    EdoManager::s_pSelf = previous;
    return 0;
}
