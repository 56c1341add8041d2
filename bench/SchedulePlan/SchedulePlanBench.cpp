// 10,000 tasks relating 100,000 elements in a viewport: building the
// schedule movies against a plain loop sorting the same (element, time)
// entries into a flat vector (goal: at most 2 s and 3x); one tick of the
// element tracks against a binary search per element in that vector
// (goal: at most 16 ms and 2x); deriving a production plan of 10,000 tasks
// with 50,000 segment relations over 100,000 elements against plain
// SQLite doing the same join and insert in one transaction (goal: 1.5x).
// Each side runs several times, alternating, and is judged on its first
// call and warm (the median of the calls after it), with met / not met.
#include <ChangeLogSuspender.h>
#include <ElementStateTrack.h>
#include <BenchProject.h>
#include <BenchTiming.h>
#include <MirelProject.h>
#include <ProductionPlanDeriver.h>
#include <ScheduleMovie.h>
#include <ScheduleStateManager.h>
#include <SimModelViewer.h>

#include <Edo.h>
#include <EdoManager.h>
#include <EdoNode.h>
#include <FileHelpers.h>
#include <Global.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVT.h>
#include <QVTRecordList.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Ten elements per task, with no element shared between tasks, make the 100,000 elements that both
// benches use as their size.
const int kTasks = 10000;
const int kPerTask = 10;
const int kElements = kTasks * kPerTask;
const int kRounds = 3;

using benchtiming::timed;

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

// Midnight at the start of the day in local time, as milliseconds since the epoch. The plain
// entries and the tick time both go through it, so they compare on one scale.
qint64 dayMs(const QDate &d)
{
    return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch();
}

// One point in an element's timeline: from the time in key on, the state in entry holds. Sorting
// by element and then by key keeps an element's entries together and in time order, which the
// binary search in benchMovies depends on. entry takes no part in the order.
struct Interval
{
    quint64 element;
    double key;
    int entry;
    bool operator<(const Interval &o) const { return element != o.element ? element < o.element : key < o.key; }
};

void benchMovies()
{
    // The elements outlive the viewport, which lets go of their nodes.
    std::vector<std::unique_ptr<Edo>> edos;
    // Holds a reference to each node, because the viewport's map is given only the raw pointer.
    // Declared after edos and before the viewer, the nodes are destroyed after the viewer and
    // before the elements they point to.
    std::vector<vgx::CRefPtr<EdoNode>> nodes;
    SimModelViewer viewer;
    // The viewport needs the id of a stored row, so a simulate_viewer row is appended first and
    // its id passed to setViewerId.
    const QVTRecord viewerRow = [] {
        QVTTable t = table("simulate_viewer");
        QVTRecord r = t.newRecord();
        r.setAsInteger(QStringLiteral("date_type"), 1);
        t.append(r);
        return r;
    }();
    viewer.setViewerId(viewerRow.id64());
    for (int i = 0; i < kElements; ++i) {
        auto edo = std::make_unique<Edo>(quint64(i + 1), 1);
        edo->setTypeId(1001 + i % 5);
        edo->setSpecialtyId(1);
        vgx::CRefPtr<EdoNode> node(new EdoNode(edo.get()));
        // The nodes are filed under floor 1 and then by element id; the relation rows below use
        // the same floor and ids.
        viewer.getAllEdoNode()[1][quint64(i + 1)] = node.get();
        nodes.push_back(node);
        edos.push_back(std::move(edo));
    }
    QVTRecordList tasks = QVTRecordList::create();
    {
        // Lives only for this block, so it covers the bulk inserts and ends before anything is
        // measured.
        ChangeLogSuspender quiet;
        QVTTable schedule = table("schedule");
        QVTTable relations = table("schedule_edo");
        QVTRecordList rows = QVTRecordList::create();
        for (int t = 0; t < kTasks; ++t) {
            QVTRecord r = schedule.newRecord();
            // The starts spread over 300 days and the ends lie 9 to 28 days later, so at any given
            // time tasks are in different phases. Task 0 runs from 2024-01-01 to 2024-01-10.
            const QDate start = QDate(2024, 1, 1).addDays(t % 300);
            r.setAsString(QStringLiteral("start_date_plan"), start.toString(Qt::ISODate));
            r.setAsString(QStringLiteral("end_date_plan"), start.addDays(9 + t % 20).toString(Qt::ISODate));
            r.setAsInteger(QStringLiteral("gantt_row"), t + 1);
            r.setAsInteger(QStringLiteral("relate_state"), 1);
            schedule.append(r);
            tasks.add(r);
            for (int k = 0; k < kPerTask; ++k) {
                QVTRecord e = relations.newRecord();
                e.setAsUInt64(QStringLiteral("schedule_id"), r.id64());
                // Gives each task its own ten consecutive elements: t = 0 takes 1 to 10 and t = 1
                // takes 11 to 20, up to 100,000.
                e.setAsUInt64(QStringLiteral("edo_id"), quint64(t * kPerTask + k + 1));
                e.setAsUInt64(QStringLiteral("floor_id"), 1);
                rows.add(e);
            }
        }
        relations.append(rows);
    }
    // Comes after both tables are filled, since a reload can pick up only rows that are already
    // there.
    ScheduleStateManager::instance()->setDirty();
    ScheduleStateManager::instance()->reload();

    std::vector<double> build, sorting, tick, search, play;
    std::vector<Interval> flat;
    for (int round = 0; round < kRounds; ++round) {
        // The movies of a round stay alive through the tick and search measurements and are
        // cleared at its end. The space is reserved before the timing, so growing the vector does
        // not count as building.
        std::vector<std::unique_ptr<ScheduleMovie>> movies;
        movies.reserve(size_t(kTasks));
        build.push_back(timed([&] {
            for (const QVTRecord &t : tasks)
                movies.push_back(std::make_unique<ScheduleMovie>(&viewer, t));
        }));
        // The plain side: the same three entries per related element, read
        // from the same rows, sorted by element and time.
        sorting.push_back(timed([&] {
            // clear() keeps the capacity, so the vector's memory is allocated in the first round
            // only; the later rounds measure reading and sorting.
            flat.clear();
            flat.reserve(size_t(kElements) * 3);
            for (const QVTRecord &t : tasks) {
                const qint64 s = dayMs(QDate::fromString(t.asString(QStringLiteral("start_date_plan")), Qt::ISODate));
                // The end day still belongs to the task, so the last entry starts at the midnight
                // after it: an end of 2024-01-10 gives 2024-01-11 00:00.
                const qint64 e =
                    dayMs(QDate::fromString(t.asString(QStringLiteral("end_date_plan")), Qt::ISODate).addDays(1));
                for (const QVTRecord &row : t.detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("schedule_id"))) {
                    const quint64 id = row.asUInt64(QStringLiteral("edo_id"));
                    // The entry at time 0 lies before all the task dates, so a search for a time
                    // before the start still finds an entry of the right element.
                    flat.push_back({id, 0, 0});
                    flat.push_back({id, double(s), 1});
                    flat.push_back({id, double(e), 2});
                }
            }
            std::sort(flat.begin(), flat.end());
        }));
        const double at = double(dayMs(QDate(2024, 6, 1)));
        // Puts the tracks an hour earlier, outside the timing, so that the measured call moves to
        // a new time and does not repeat the one already applied.
        viewer.applyElementTracks(at - 3600000.0);
        tick.push_back(timed([&] { viewer.applyElementTracks(at); }));
        // A play tick an hour on: only what changes.
        viewer.advanceElementTracks(at);
        play.push_back(timed([&] { viewer.advanceElementTracks(at + 3600000.0); }));
        // Being volatile, the sum has to be written, which keeps the compiler from dropping the
        // searches as unused work.
        volatile int found = 0;
        search.push_back(timed([&] {
            for (int i = 0; i < kElements; ++i) {
                const Interval probe{quint64(i + 1), at, 0};
                // Finds the first entry later than the probe; the one before it is the state that
                // holds at that time, provided it belongs to the same element. For element 1 on 1
                // June the entries start at 0, 1 January and 11 January, so the last one, entry 2,
                // is found.
                auto it = std::upper_bound(flat.begin(), flat.end(), probe);
                if (it != flat.begin() && std::prev(it)->element == probe.element)
                    found = found + std::prev(it)->entry;
            }
        }));
        // Ends the round by destroying the movies and then deleting the viewport's tracks, so the
        // next round builds from nothing again.
        movies.clear();
        viewer.deleteElementTracks();
    }
    using benchtiming::roundsOf;
    const benchtiming::Rounds b = roundsOf(build), t = roundsOf(tick);
    benchtiming::printGoal("schedule movies, first call", b.first, 2000);
    benchtiming::printRatio("schedule movies", "ours", b, "plain sort", roundsOf(sorting), 3);
    std::printf("one tick of tracks, first call: %.2f ms (goal <= 16 ms: %s)\n", t.first, benchtiming::verdict(t.first <= 16));
    benchtiming::printRatio("one tick of tracks", "ours", t, "plain search", roundsOf(search), 2);
    std::printf("a play tick an hour on (not judged): first %.2f ms, warm %.2f ms\n", roundsOf(play).first,
                roundsOf(play).warm());
}

// Builds a new in-memory database for each round and returns the time of the join and insert
// alone. Loading the tables and creating the index happen before the timing starts.
double sqliteDerive(const std::vector<std::pair<quint64, quint64>> &relations, const std::vector<const Edo *> &elements)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TABLE task(id INTEGER PRIMARY KEY, category INTEGER);"
                 "CREATE TABLE psr(id INTEGER PRIMARY KEY, schedule_id INTEGER, segment_id INTEGER);"
                 "CREATE TABLE edo(id INTEGER PRIMARY KEY, floor_id INTEGER, type INTEGER, segment_id INTEGER, name TEXT);"
                 "CREATE TABLE schedule_edo(id INTEGER PRIMARY KEY, schedule_id INTEGER, edo_id INTEGER, floor_id INTEGER,"
                 " element_type_id INTEGER, edo_type INTEGER, edo_name TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    // All tasks get category 7, the one benchDeriver passes to ensure(), so the category condition
    // in the join drops no row.
    sqlite3_prepare_v2(db, "INSERT INTO task VALUES(?,7)", -1, &st, nullptr);
    for (int t = 0; t < kTasks; ++t) {
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, t + 1);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO psr(schedule_id, segment_id) VALUES(?,?)", -1, &st, nullptr);
    for (const auto &r : relations) {
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, sqlite3_int64(r.first));
        sqlite3_bind_int64(st, 2, sqlite3_int64(r.second));
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO edo VALUES(?,?,?,?,?)", -1, &st, nullptr);
    for (const Edo *e : elements) {
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, sqlite3_int64(e->id()));
        sqlite3_bind_int64(st, 2, sqlite3_int64(e->floorID()));
        sqlite3_bind_int(st, 3, e->elementTypeID());
        sqlite3_bind_int64(st, 4, sqlite3_int64(e->segmentID()));
        const QByteArray name = e->name().toUtf8();
        sqlite3_bind_text(st, 5, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    // The index on segment_id is created after the rows are in, so it is built once and not
    // updated with every insert. It serves the join from a relation to its elements.
    sqlite3_exec(db, "CREATE INDEX edo_segment ON edo(segment_id); COMMIT", nullptr, nullptr, nullptr);
    const double ms = timed([&] {
        // DISTINCT keeps a single row when one task reaches the same element through several
        // relations, while two tasks that share an element each keep their own. In this data each
        // segment belongs to one relation and two elements, so 50,000 relations give 100,000 rows.
        sqlite3_exec(db,
                     "BEGIN; INSERT INTO schedule_edo(schedule_id, edo_id, floor_id, element_type_id, edo_type, edo_name)"
                     " SELECT DISTINCT p.schedule_id, e.id, e.floor_id, e.type, 1, e.name FROM psr p"
                     " JOIN task t ON t.id = p.schedule_id AND t.category = 7 JOIN edo e ON e.segment_id = p.segment_id;"
                     " COMMIT",
                     nullptr, nullptr, nullptr);
    });
    sqlite3_close(db);
    return ms;
}

void benchDeriver()
{
    EdoManager *manager = EdoManager::instance();
    std::vector<const Edo *> elements;
    for (int i = 0; i < kElements; ++i) {
        // The ids start at 500,000, well above the 1 to 100,000 of benchMovies, which runs earlier
        // on the same project. The count at the end uses this gap to tell the two sets apart.
        auto *e = new Edo(quint64(500000 + i), 2);
        // Elements i and i + 50,000 share a segment, so each of the 50,000 segments has two
        // elements: 0 and 50,000 are both in segment 1.
        e->setSegmentId(quint64(1 + i % (kElements / 2)));
        e->setTypeId(1001);
        e->setName(QStringLiteral("E%1").arg(i));
        manager->addEdo(e);
        elements.push_back(e);
    }
    std::vector<std::pair<quint64, quint64>> relations;
    {
        ChangeLogSuspender quiet;
        QVTTable schedule = table("schedule");
        QVTTable segments = table("plan_segment_relation");
        for (int t = 0; t < kTasks; ++t) {
            QVTRecord r = schedule.newRecord();
            r.setAsInteger(QStringLiteral("schedule_type"), 1);
            r.setAsUInt64(QStringLiteral("plan_customer_category_id"), 7);
            r.setAsInteger(QStringLiteral("gantt_row"), t + 1);
            // The task is appended before its segment relations, which refer to it by id.
            schedule.append(r);
            for (int k = 0; k < 5; ++k) {
                QVTRecord p = segments.newRecord();
                p.setAsUInt64(QStringLiteral("schedule_id"), r.id64());
                // Five consecutive segments per task: task 0 takes 1 to 5 and task 1 takes 6 to
                // 10. The 10,000 tasks use each segment exactly once, so the modulo does not wrap
                // at these sizes.
                p.setAsUInt64(QStringLiteral("segment_id"), quint64(1 + (t * 5 + k) % (kElements / 2)));
                segments.append(p);
                // The plain side numbers its tasks from 1 in its own table, so it takes t + 1. The
                // project's ids may differ, since benchMovies has already put tasks into the same
                // schedule.
                relations.emplace_back(quint64(t + 1), quint64(1 + (t * 5 + k) % (kElements / 2)));
            }
        }
    }
    std::vector<double> ours, plain;
    for (int round = 0; round < kRounds; ++round) {
        // Both are forgotten before each round and outside the timing, so that ensure() has the
        // whole plan to derive again and does not find the result of the round before.
        ProductionPlanDeriver::instance()->forgetDerivedRelations();
        ProductionPlanDeriver::instance()->forgetDerivedLinks();
        ours.push_back(timed([] { ProductionPlanDeriver::instance()->ensure(7); }));
        plain.push_back(sqliteDerive(relations, elements));
    }
    // Counts only relations to the elements made here; those of benchMovies have ids of 100,000 at
    // most and fall outside the condition.
    std::printf("derived relations: %d\n", table("schedule_edo").createRecordList(QStringLiteral("edo_id >= 500000")).count());
    benchtiming::printRatio("plan derivation", "ours", benchtiming::roundsOf(ours), "plain SQLite",
                            benchtiming::roundsOf(plain), 1.5);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("big"));
    if (!project.isOpen())
        return 1;
    // Both benches work in the one open project, and what benchMovies stores is still there when
    // benchDeriver adds its own tasks; the id ranges above rest on this order.
    benchMovies();
    benchDeriver();
    return 0;
}
