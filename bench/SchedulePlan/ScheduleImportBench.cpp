// The schedule import on a plan of 10,000 tasks and 20,000 links in the
// XML project format: the bridge's GetProject against a bare
// QXmlStreamReader pass over the same file (goal: 1.3x); the overwrite and
// the all-matched update import (goal: at most 3 s each); writing the rows
// and links into an empty schedule against plain SQLite inserts of the same
// rows in one transaction (goal: 2x). Each side runs several times,
// alternating, and is judged on its first call and warm (the median of the
// calls after it), with met / not met.
#include <BenchProject.h>
#include <BenchTiming.h>
#include <MSProjectImporter.h>
#include <MSProjectLibrary.h>
#include <MirelProject.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Each summary and its tasks take 100 consecutive ids, and planXml derives its predecessor ids
// from that spacing, so a change to kPerGroup moves the ids and the link targets together.
const int kGroups = 100;
const int kPerGroup = 99; // 100 summary tasks with 99 tasks each: 10,000 tasks
const int kRounds = 3;
const int kReadRounds = 7; // the reads are short: more rounds steady their median under load

using benchtiming::roundsOf;
using benchtiming::timed;

// About 20,000 links: most tasks link to the two tasks before them.
QByteArray planXml()
{
    // Builds the whole document in memory. Group g, counted from 0, has summary id 100*g+1 and
    // tasks 100*g+2 to 100*g+100. The links come to 195 inside each group, 99 between summaries
    // and 99 from one group's last task to the next group's first, 19,698 in all.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project xmlns=\"http://schemas.microsoft.com/project\">"
                     "<MinutesPerDay>480</MinutesPerDay><Tasks>\n";
    // One counter numbers summaries and tasks alike, in file order, so UID and ID are equal and
    // run from 1 to 10,000 without a gap. The predecessor arithmetic below relies on this.
    int id = 0;
    for (int g = 0; g < kGroups; ++g) {
        const int groupId = ++id;
        xml += "<Task><UID>" + QByteArray::number(groupId) + "</UID><ID>" + QByteArray::number(groupId) + "</ID><Name>Storey "
               + QByteArray::number(g + 1) + "</Name><OutlineNumber>" + QByteArray::number(g + 1)
               + "</OutlineNumber><OutlineLevel>1</OutlineLevel><Start>2024-03-01T08:00:00</Start>"
                 "<Finish>2024-06-01T17:00:00</Finish><Duration>PT520H0M0S</Duration>";
        // Steps back one whole group to the summary before: for g = 1 the groupId is 101, and 101
        // - 99 - 1 gives 1. The first summary has nothing before it and gets no link.
        if (g > 0)
            xml += "<PredecessorLink><PredecessorUID>" + QByteArray::number(groupId - kPerGroup - 1) + "</PredecessorUID><Type>1</Type></PredecessorLink>";
        xml += "</Task>\n";
        for (int t = 0; t < kPerGroup; ++t) {
            const int tid = ++id;
            // The outline number joins the group and the task, both counted from 1, such as 2.5
            // for the fifth task of the second group, and agrees with outline level 2. PT16H is
            // two working days at the 480 minutes per day set in the header.
            xml += "<Task><UID>" + QByteArray::number(tid) + "</UID><ID>" + QByteArray::number(tid) + "</ID><Name>Task "
                   + QByteArray::number(tid) + "</Name><OutlineNumber>" + QByteArray::number(g + 1) + "."
                   + QByteArray::number(t + 1) + "</OutlineNumber><OutlineLevel>2</OutlineLevel>"
                     "<Start>2024-03-04T08:00:00</Start><Finish>2024-03-06T00:00:00</Finish><Duration>PT16H0M0S</Duration>"
                     "<ActualStart>2024-03-04T08:00:00</ActualStart><Critical>0</Critical>";
            // FS to the task before, SS to the one before that; a storey's first
            // task follows the last task of the storey below.
            QList<QPair<int, int>> preds;
            // The conditions build up: the first task of a group takes neither of these two links,
            // the second takes one, and from the third on a task takes both. This keeps a task
            // from linking to its own summary, whose id is directly before that of the first task.
            if (t >= 1)
                preds.append({tid - 1, 1});
            if (t >= 2)
                preds.append({tid - 2, 3});
            // The id directly before is this group's own summary, so two steps back are needed to
            // reach the last task of the previous group: with g = 1 the first task is 102 and its
            // predecessor is 100.
            if (t == 0 && g > 0)
                preds.append({tid - 2, 1});
            for (const auto &p : preds)
                xml += "<PredecessorLink><PredecessorUID>" + QByteArray::number(p.first) + "</PredecessorUID><Type>"
                       + QByteArray::number(p.second) + "</Type><LinkLag>4800</LinkLag><LagFormat>7</LagFormat></PredecessorLink>";
            xml += "</Task>\n";
        }
    }
    xml += "</Tasks></Project>\n";
    return xml;
}

// The lower bound for reading the file: every token is pulled from the file through the reader,
// but no text or attribute is kept. atEnd() also turns true after a parse error, so the loop ends
// on malformed input too.
int bareXmlPass(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&f);
    int elements = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    return elements;
}

// The using declarations make writeTasks and WriteOptions callable from main, so that the write
// step can be timed apart from reading and matching. The inherited constructors let it be built
// from the bridge folder like its base.
class BenchImporter : public MSProjectImporter
{
public:
    using MSProjectImporter::MSProjectImporter;
    using ScheduleImporterBase::writeTasks;
    using ScheduleImporterBase::WriteOptions;
};

void exec(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The same rows and links into plain tables in one transaction.
double plainSqlite(const QString &path, const QVector<ImportTask> &tasks, const QVector<ImportLink> &links)
{
    // Each round starts from a new file. With the file of the round before still in place, CREATE
    // TABLE would fail because the tables exist, and the inserts would run into primary keys
    // already taken.
    QFile::remove(path);
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, "CREATE TABLE schedule (id INTEGER PRIMARY KEY, parent_id INTEGER, name TEXT, schedule_type INTEGER, gantt_row INTEGER,"
             " pre_task TEXT, start_date_plan TEXT, end_date_plan TEXT, start_date_expect TEXT, end_date_expect TEXT,"
             " duration_plan REAL, duration_expect REAL, start_date_real TEXT, end_date_real TEXT, duration_real REAL,"
             " is_milestone INTEGER, is_critical_path INTEGER, schedule_status_dict_id INTEGER, unique_id INTEGER,"
             " simulation_color INTEGER, duration_unit TEXT)");
    exec(db, "CREATE TABLE schedule_relation (id INTEGER PRIMARY KEY, ref_work_id INTEGER, target_work_id INTEGER,"
             " connect_type INTEGER, delay TEXT)");
    // The timing starts after the tables exist and ends after COMMIT. It covers preparing the
    // statements, converting the strings to UTF-8, the inserts and the commit to the database
    // file.
    const double ms = timed([&] {
        exec(db, "BEGIN");
        sqlite3_stmt *row = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO schedule VALUES (?,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'d')", -1, &row, nullptr);
        qint64 id = 0;
        for (const ImportTask &t : tasks) {
            // The index runs on through the binds in column order. schedule_type and duration_unit
            // are literals in the statement and take no index, so the nineteen binds must keep the
            // order of the remaining columns.
            int i = 1;
            sqlite3_bind_int64(row, i++, ++id);
            // toLongLong() gives 0 for text that is not a number, so a task with an empty parent
            // id is stored with parent 0, not NULL.
            sqlite3_bind_int64(row, i++, t.parentSourceId.toLongLong());
            const QByteArray name = t.name.toUtf8(), pre = t.preTask.toUtf8(), ps = t.planStart.toUtf8(), pe = t.planEnd.toUtf8(),
                             rs = t.realStart.toUtf8(), re = t.realEnd.toUtf8();
            sqlite3_bind_text(row, i++, name.constData(), name.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int(row, i++, t.ganttRow);
            sqlite3_bind_text(row, i++, pre.constData(), pre.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(row, i++, ps.constData(), ps.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(row, i++, pe.constData(), pe.size(), SQLITE_TRANSIENT);
            // The plan dates are bound a second time, to fill start_date_expect and
            // end_date_expect.
            sqlite3_bind_text(row, i++, ps.constData(), ps.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(row, i++, pe.constData(), pe.size(), SQLITE_TRANSIENT);
            sqlite3_bind_double(row, i++, t.planDuration.toDouble());
            sqlite3_bind_double(row, i++, t.expectDuration.toDouble());
            sqlite3_bind_text(row, i++, rs.constData(), rs.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(row, i++, re.constData(), re.size(), SQLITE_TRANSIENT);
            sqlite3_bind_double(row, i++, t.realDuration.toDouble());
            sqlite3_bind_int(row, i++, t.isMilestone);
            sqlite3_bind_int(row, i++, t.isCritical);
            sqlite3_bind_int(row, i++, t.statusId);
            sqlite3_bind_int64(row, i++, t.uniqueId);
            // Sets the top byte to FF and puts the row id in the lower bytes, so each row gets its
            // own value: id 1 gives 0xFF000001. Ids up to 10,000 do not reach the top byte.
            sqlite3_bind_int(row, i++, int(0xFF000000u | quint32(id)));
            sqlite3_step(row);
            // A reset makes the statement ready for the next row but keeps the old bindings. No
            // value leaks from one row into the next, because the loop binds every parameter
            // again.
            sqlite3_reset(row);
        }
        sqlite3_finalize(row);
        sqlite3_stmt *link = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO schedule_relation VALUES (?,?,?,?,?)", -1, &link, nullptr);
        qint64 linkId = 0;
        for (const ImportLink &l : links) {
            const QByteArray delay = l.delay.toUtf8();
            sqlite3_bind_int64(link, 1, ++linkId);
            // ref_work_id takes the predecessor and target_work_id the successor; swapping the two
            // would turn every link around.
            sqlite3_bind_int64(link, 2, qint64(l.predecessorId));
            sqlite3_bind_int64(link, 3, qint64(l.successorId));
            sqlite3_bind_int(link, 4, l.connectType);
            sqlite3_bind_text(link, 5, delay.constData(), delay.size(), SQLITE_TRANSIENT);
            sqlite3_step(link);
            sqlite3_reset(link);
        }
        sqlite3_finalize(link);
        exec(db, "COMMIT");
    });
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // Line buffering shows each result as soon as its line is complete, even when the output goes
    // to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Has to be set before QApplication is constructed, which picks the platform plugin; offscreen
    // lets the bench run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString bridgeFolder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    BenchProject project(QStringLiteral("import"));
    if (!project.isOpen())
        return 1;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/plan.xml");
    {
        // The inner scope destroys the QFile, which flushes and closes it, before the bridge or
        // the bare reader opens the same path.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(planXml());
    }
    MSProjectLibrary lib(bridgeFolder);
    if (!lib.isLoaded()) {
        std::fprintf(stderr, "no bridge in %s\n", qPrintable(bridgeFolder));
        return 1;
    }

    // GetProject against a bare reader pass.
    std::vector<double> bridge, bare;
    size_t records = 0;
    int links = 0;
    for (int r = 0; r < kReadRounds; ++r) {
        bare.push_back(timed([&] { bareXmlPass(path); }));
        // The timed part covers the read, the count of the links and the release of the data, so
        // the bridge side also pays for walking its records once.
        bridge.push_back(timed([&] {
            ProjectTaskData data{};
            lib.GetProject(path.toLocal8Bit(), 0, &data);
            records = size_t(data.last - data.first);
            // Set back in each round, so the printed number belongs to one read and is not the sum
            // over all rounds.
            links = 0;
            // The records form a half-open range from first to last. A record's predecessors are
            // one comma-separated string, so the links are the commas plus one: a string with two
            // commas counts as three. A null pointer counts as none.
            for (ProjectTaskRecord *p = data.first; p != data.last; ++p)
                if (p->predecessors)
                    links += 1 + int(std::count(p->predecessors, p->predecessors + std::strlen(p->predecessors), ','));
            // Comes after the count, which still reads the records and their strings.
            MSProjectLibrary::releaseTaskData(&data);
        }));
    }
    std::printf("GetProject of %zu tasks and %d links:\n", records, links);
    benchtiming::printRatio("  GetProject", "bridge", roundsOf(bridge), "bare QXmlStreamReader pass", roundsOf(bare), 1.3);

    MirelProject *mp = MirelProject::instance();
    const QVTTable schedule = mp->table(QStringLiteral("schedule"));
    const QVTTable relations = mp->table(QStringLiteral("schedule_relation"));
    // Each call makes a new importer on the same model and tables, so no importer state carries
    // over from one measurement to the next.
    auto importer = [&] {
        auto i = std::make_unique<BenchImporter>(bridgeFolder);
        i->setModel(mp->mainModel());
        i->setTables(schedule, relations);
        return i;
    };
    std::vector<double> overwrite, update;
    for (int r = 0; r < kRounds; ++r) {
        // The temporary importer lives until the end of the statement, so creating it, setting it
        // up and destroying it all count in the time. The overwrite comes first in each round: the
        // update that follows then meets the tasks of the same file.
        overwrite.push_back(timed([&] { importer()->readProject(path, 0, false, false); }));
        update.push_back(timed([&] { importer()->readProject(path, 0, true, true); }));
    }
    std::printf("imports into %d rows:\n", schedule.recordCount());
    benchtiming::printGoal("  overwrite import, first call", roundsOf(overwrite).first, 3000);
    benchtiming::printGoal("  overwrite import, warm", roundsOf(overwrite).warm(), 3000);
    benchtiming::printGoal("  all-matched update import, first call", roundsOf(update).first, 3000);
    benchtiming::printGoal("  all-matched update import, warm", roundsOf(update).warm(), 3000);

    // Writing the rows and links against plain SQLite.
    QVector<ImportTask> tasks;
    QVector<ImportLink> importLinks;
    {
        ProjectTaskData data{};
        lib.GetProject(path.toLocal8Bit(), 0, &data);
        // Converts the records once, before they are released. Both sides of the write comparison
        // then take the same two vectors, and reading the file stays out of their times.
        importer()->buildRowsAndLinks(data, tasks, importLinks);
        MSProjectLibrary::releaseTaskData(&data);
    }
    std::vector<double> write, plain;
    for (int r = 0; r < kRounds; ++r) {
        plain.push_back(plainSqlite(dir.path() + QStringLiteral("/plain.db"), tasks, importLinks));
        // Created outside the timed part here, unlike in the import rounds, so that only the
        // second writeTasks call is measured. The first call, with empty lists, clears what the
        // round before or the imports left.
        auto i = importer();
        BenchImporter::WriteOptions options;
        i->writeTasks({}, {}, options); // onto an empty schedule, as the plain inserts
        write.push_back(timed([&] { i->writeTasks(tasks, importLinks, options); }));
    }
    std::printf("writing %d rows and %d links:\n", tasks.size(), importLinks.size());
    benchtiming::printRatio("  writing", "ours", roundsOf(write), "plain SQLite inserts in one transaction", roundsOf(plain), 2);
    return 0;
}
