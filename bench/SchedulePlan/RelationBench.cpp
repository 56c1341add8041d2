// Element relations of tasks on a new project:
// - saveTaskRelations with 10^4 new relations against plain SQLite
//   inserting the same rows in one transaction (goal: <= 1 s and 2x);
// - copying a 2,000-element pattern to 30 floors of a model of 10^5
//   elements against a hand loop matching the same "segmentName-typeId"
//   and "floorId-..." keys in a QHash (goal: <= 2 s and 2x);
// - slotCtrlShowModel of the relation dialog on 10^5 elements after a
//   floor-tree check (goal: <= 100 ms before the repaint).
// Each side runs several times, alternating, and is judged on its first
// call and warm (the median of the calls after it), with met / not met.
//   bench_schedulerelations [save] [copy] [show]   (the parts to run; all by default)
#include <BenchProject.h>
#include <BenchTiming.h>
#include <ChangeLogSuspender.h>
#include <CurrentSchedulePlan.h>
#include <Edo.h>
#include <EdoManager.h>
#include <EdoNode.h>
#include <ElementTypeTreeWidget.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <ModelRelateDlg.h>
#include <RelationCopy.h>
#include <RelationSets.h>
#include <SimModelViewer.h>
#include <TaskRelationWriter.h>
#include <TreeWidget.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSignalBlocker>
#include <QStringList>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Each benchmark times both sides once per round. The first round gives the first-call figure and
// the later ones the warm median, so at least two rounds are needed. benchShowModel also derives
// floor ids from the round number: 110 + round must stay within its floors 101 to 120, which holds
// for up to 11 rounds.
const int kRounds = 3;

using benchtiming::Rounds;
using benchtiming::roundsOf;
using benchtiming::timed;

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

// Appends a row to the schedule table and returns its record, whose id the callers use to link
// relation rows to the task. Tasks are never removed between rounds, so each round of benchSave
// adds one more.
QVTRecord newTask(const QString &name)
{
    QVTTable schedule = table("schedule");
    QVTRecord r = schedule.newRecord();
    r.setAsString(QStringLiteral("name"), name);
    r.setAsInteger(QStringLiteral("schedule_type"), 0);
    schedule.append(r);
    return r;
}

// Setting up between rounds: the change log does not follow the removals.
void removeRelations()
{
    const ChangeLogSuspender quiet;
    const QVTRecordList rows = table("schedule_edo").createRecordList();
    if (!rows.isEmpty())
        MirelProject::instance()->mainModel().batchRemoveRecord(rows);
}

// 10^4 elements on 10 floors; every one newly related to one task.
void benchSave()
{
    EdoManager *manager = MirelEdoManager::instance();
    manager->clear();
    const int n = 10000;
    std::vector<Edo *> edos;
    for (int i = 0; i < n; ++i) {
        auto *edo = new Edo(quint64(1000000 + i), quint64(1 + i % 10));
        edo->setTypeId(1001 + i % 7);
        edo->setName(QStringLiteral("构件%1").arg(i));
        edo->setSegmentId(quint64(1 + i % 20));
        manager->addEdo(edo);
        edos.push_back(edo);
    }
    std::vector<double> ours, plain;
    for (int round = 0; round < kRounds; ++round) {
        // Clearing the rows and taking a fresh task puts every round in the same state: all 10,000
        // elements are new relations, with none left over from the round before.
        removeRelations();
        QVTRecord task = newTask(QStringLiteral("任务%1").arg(round));
        RelationSets sets;
        for (Edo *e : edos)
            sets.m_newEdos.insert(e->ID(), e);
        // Declared outside the lambda so that the outcome survives the timed call and can be
        // checked once the clock has stopped.
        TaskRelationWriter::Result r;
        ours.push_back(timed([&] { r = TaskRelationWriter::saveTaskRelations(task, sets, 2, false); }));
        // Checked outside the timing: reading the rows back is not part of the save.
        if (!r.ok || task.detailRecords(QStringLiteral("schedule_edo")).count() != n)
            std::fprintf(stderr, "save failed\n");

        // A fresh in-memory database for each round, so the baseline starts from empty tables and
        // its time holds no disk writes. Opening it and creating the tables stay outside the
        // timing.
        sqlite3 *db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "create table schedule(id integer primary key, relate_state integer, simulate_display_plan_id integer, "
                     "relate_segment_info text);"
                     "create table schedule_edo(id integer primary key, schedule_id integer, simulate_display_plan_id "
                     "integer, edo_id integer, floor_id integer, element_type_id integer, edo_name text);"
                     "insert into schedule(id) values(1);",
                     nullptr, nullptr, nullptr);
        plain.push_back(timed([&] {
            // One explicit transaction around all the inserts. Without it SQLite would commit
            // after every row, and the baseline would measure commits rather than inserts.
            sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
            sqlite3_stmt *ins = nullptr;
            // The null id lets SQLite assign the integer primary key. The statement is compiled
            // once and reused for all rows; only the four bound values change.
            sqlite3_prepare_v2(db, "insert into schedule_edo values(null,1,1,?,?,?,?)", -1, &ins, nullptr);
            for (const Edo *e : edos) {
                sqlite3_bind_int64(ins, 1, qint64(e->ID()));
                sqlite3_bind_int64(ins, 2, qint64(e->floorID()));
                sqlite3_bind_int(ins, 3, e->elementTypeID());
                const QByteArray name = e->name().toUtf8();
                // The UTF-8 buffer dies at the end of this iteration, so SQLITE_TRANSIENT makes
                // SQLite take its own copy of the text.
                sqlite3_bind_text(ins, 4, name.constData(), name.size(), SQLITE_TRANSIENT);
                sqlite3_step(ins);
                // A stepped statement has to be reset before new values can be bound for the next
                // element.
                sqlite3_reset(ins);
            }
            sqlite3_finalize(ins);
            sqlite3_exec(db, "update schedule set relate_state=2, simulate_display_plan_id=1, relate_segment_info='' where id=1",
                         nullptr, nullptr, nullptr);
            sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        }));
        sqlite3_close(db);
    }
    benchtiming::printGoal("saveTaskRelations 10^4, first call", roundsOf(ours).first, 1000);
    benchtiming::printRatio("saveTaskRelations 10^4", "ours", roundsOf(ours), "plain SQLite", roundsOf(plain), 2);
}

// 31 floors of 3,226 elements (10^5 in all) in 100 segments of 20 types;
// the source holds 2,000 elements of floor 1, each target one other floor.
void benchCopy()
{
    EdoManager *manager = MirelEdoManager::instance();
    manager->clear();
    // Relations left by benchSave would otherwise remain in the table next to the source rows
    // added below.
    removeRelations();
    // Integer division gives 3,225, and the added one makes 3,226 per floor, so the model holds 31
    // * 3,226 = 100,006 elements, just over the 10^5 aimed at.
    const int floors = 31, perFloor = 100000 / floors + 1;
    QVTRecord source = newTask(QStringLiteral("源"));
    source.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 1);
    QVTRecordList sourceRows = QVTRecordList::create();
    for (int f = 1; f <= floors; ++f)
        for (int i = 0; i < perFloor; ++i) {
            // Floor and index together make the id unique: floor 3 with i = 45 gives 300045. Its
            // type is 1001 + 5 = 1006, its segment id 3003 and its segment name ends in 2. Segment
            // ids differ from floor to floor but names repeat, and that is what lets an element of
            // floor 1 find its counterparts on the other floors.
            auto *edo = new Edo(quint64(f) * 100000 + quint64(i), quint64(f));
            edo->setTypeId(1001 + i % 20);
            edo->setSegmentId(quint64(f * 1000 + (i / 20) % 100 + 1));
            edo->setSegmentName(QStringLiteral("段%1").arg((i / 20) % 100));
            edo->setName(QStringLiteral("e%1").arg(i));
            manager->addEdo(edo);
            // The first 2,000 indexes run through each pairing of 100 segment names and 20 types
            // exactly once. Index 2045 falls on the same pair as 45, so the source pattern covers
            // all 3,226 elements of a target floor, not only 2,000.
            if (f == 1 && i < 2000) {
                QVTRecord r = table("schedule_edo").newRecord();
                r.setAsUInt64(QStringLiteral("schedule_id"), source.id64());
                r.setAsUInt64(QStringLiteral("edo_id"), edo->ID());
                r.setAsUInt64(QStringLiteral("floor_id"), edo->floorID());
                r.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 1);
                sourceRows.add(r);
            }
        }
    table("schedule_edo").append(sourceRows);
    std::vector<QVTRecord> targets;
    for (int f = 2; f <= floors; ++f)
        targets.push_back(newTask(QStringLiteral("楼层%1").arg(f)));
    CurrentSchedulePlan::instance()->setKind(0);

    std::vector<double> ours, plain;
    int copied = 0, matched = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts from the source's relations only.
        QVTRecordList copiedRows = QVTRecordList::create();
        // The rows of all targets are collected first and removed in one batch, which leaves the
        // source's own relations in place. In the first round the targets have no rows yet and the
        // removal is skipped.
        for (const QVTRecord &t : targets)
            for (const QVTRecord &r : t.detailRecords(QStringLiteral("schedule_edo")))
                copiedRows.add(r);
        if (!copiedRows.isEmpty()) {
            const ChangeLogSuspender quiet;
            MirelProject::instance()->mainModel().batchRemoveRecord(copiedRows);
        }
        QVector<RelationCopy::Target> list;
        // targets starts at floor 2, so index k stands for floor k + 2; the floor id travels as
        // text because it becomes the front part of the lookup key.
        for (size_t k = 0; k < targets.size(); ++k)
            list.append({targets[k].id64(), QString::number(k + 2)});
        ours.push_back(timed([&] { copied = RelationCopy::copyToFloors(source, list, manager).prepared; }));
        // The hand loop reduces the source rows to a set of segment-and-type keys, indexes the
        // whole model with the floor id in front, then looks up each key on each target floor.
        // Building the index is part of its measured time. It only gathers pairs in memory and
        // writes no rows.
        plain.push_back(timed([&] {
            QSet<QString> keys;
            for (const QVTRecord &r : source.detailRecords(QStringLiteral("schedule_edo"))) {
                const Edo *e = manager->getEdo(r.asUInt64(QStringLiteral("floor_id")), r.asUInt64(QStringLiteral("edo_id")));
                if (e && e->segmentID())
                    keys.insert(e->segmentName() + QLatin1Char('-') + QString::number(e->elementTypeID()));
            }
            QHash<QString, QVector<Edo *>> index;
            for (auto fl = manager->getAllEdo().cbegin(); fl != manager->getAllEdo().cend(); ++fl)
                for (Edo *e : fl.value())
                    if (e->segmentID())
                        index[QString::number(e->floorID()) + QLatin1Char('-') + e->segmentName() + QLatin1Char('-')
                              + QString::number(e->elementTypeID())]
                            .append(e);
            // Keeps an element from being paired twice, so the first target that reaches it gets
            // it.
            QSet<quint64> taken;
            std::vector<std::pair<quint64, quint64>> pairs;
            for (const RelationCopy::Target &t : list)
                for (const QString &key : keys)
                    for (Edo *e : index.value(t.floorIds + QLatin1Char('-') + key))
                        if (!taken.contains(e->ID())) {
                            taken.insert(e->ID());
                            pairs.emplace_back(t.taskId, e->ID());
                        }
            matched = int(pairs.size());
        }));
    }
    // Both counts come from the last round. The hand loop should reach 30 * 3,226 = 96,780 pairs,
    // which makes the printed line a quick check that both sides did the same work.
    std::printf("copy to 30 floors: rows %d / %d\n", copied, matched);
    benchtiming::printGoal("copy to 30 floors, first call", roundsOf(ours).first, 2000);
    benchtiming::printRatio("copy to 30 floors", "ours", roundsOf(ours), "hand loop", roundsOf(plain), 2);
}

// The dialog's filters over 10^5 element nodes after checking a floor
// (the trees are filled directly: the template has no building tables),
// next to a plain loop over the same nodes setting their visibility.
void benchShowModel()
{
    EdoManager *manager = MirelEdoManager::instance();
    manager->clear();
    removeRelations();
    const int floors = 20, perFloor = 5000;
    ModelRelateDlg dlg(nullptr, true);
    auto &nodes = dlg.modelViewer()->getAllEdoNode();
    // Holds a reference to every node for the whole benchmark, since the viewer's map is given
    // plain pointers.
    std::vector<vgx::CRefPtr<EdoNode>> held;
    QVector<TreeNodeData> floorNodes(1);
    floorNodes[0].id = 1;
    floorNodes[0].text = QStringLiteral("B");
    for (int f = 1; f <= floors; ++f) {
        TreeNodeData n;
        // Tree ids have to equal the ids carried by the elements: 100 + f is the element's floor
        // id and the key in the node map, and the type tree below uses 1001 to 1010 in the same
        // way.
        n.id = 100 + f;
        n.text = QStringLiteral("%1F").arg(f);
        n.order = f;
        floorNodes[0].children.append(n);
        for (int i = 0; i < perFloor; ++i) {
            auto *edo = new Edo(quint64(f) * 100000 + quint64(i), quint64(100 + f));
            edo->setTypeId(1001 + i % 10);
            manager->addEdo(edo);
            vgx::CRefPtr<EdoNode> node(new EdoNode(edo));
            held.push_back(node);
            nodes[edo->floorID()][edo->ID()] = node.get();
        }
    }
    QVector<TreeNodeData> typeNodes(1);
    typeNodes[0].id = 1;
    typeNodes[0].text = QStringLiteral("土建");
    for (int t = 0; t < 10; ++t) {
        TreeNodeData n;
        n.id = 1001 + t;
        n.text = QStringLiteral("T%1").arg(t);
        typeNodes[0].children.append(n);
    }
    {
        // While blocked, the two trees emit no signals, so filling them cannot set off the
        // dialog's handlers. The braces end the blocking once both are built.
        const QSignalBlocker a(dlg.m_floorTreeWidget), b(dlg.m_elementTypeTreeWidget);
        dlg.m_floorTreeWidget->buildTree(floorNodes, Qt::Unchecked);
        dlg.m_elementTypeTreeWidget->buildTree(typeNodes, Qt::Checked);
    }
    std::vector<double> ours, plain;
    for (int round = 0; round < kRounds; ++round) {
        {
            // The check change is made silently, so the filter work falls inside the timed call
            // below. The checked pair moves every round, 101 and 110 first, then 102 and 111, so
            // each call has different floors to show.
            const QSignalBlocker a(dlg.m_floorTreeWidget);
            dlg.m_floorTreeWidget->setCheckedIds({quint64(101 + round), quint64(110 + round)}, nullptr,
                                                 round % 2 ? Qt::Unchecked : Qt::Checked);
        }
        ours.push_back(timed([&] { dlg.slotCtrlShowModel(); }));
        const QSet<quint64> shown{quint64(101 + round), quint64(110 + round)};
        // The baseline looks at the floor key alone. Two of the 20 floors stay visible, which is
        // 10,000 nodes shown and 90,000 hidden.
        plain.push_back(timed([&] {
            for (auto fl = nodes.begin(); fl != nodes.end(); ++fl)
                for (EdoNode *node : fl.value())
                    node->setHide(!shown.contains(fl.key()));
        }));
    }
    const Rounds o = roundsOf(ours), p = roundsOf(plain);
    benchtiming::printGoal("slotCtrlShowModel 10^5, first call", o.first, 100);
    benchtiming::printGoal("slotCtrlShowModel 10^5, warm", o.warm(), 100);
    std::printf("  plain loop: first %.1f ms, warm %.1f ms (ratio to the loop, not judged: %.2f warm)\n", p.first, p.warm(),
                o.warm() / p.warm());
    // held is declared after dlg and therefore destroyed before it. Emptying the map here means
    // the dialog is not torn down with entries whose references held has already dropped.
    nodes.clear();
}

} // namespace

int main(int argc, char **argv)
{
    // Line buffering makes each result appear as soon as it is printed, even when the output goes
    // to a pipe or file. It has to be set before anything is written to stdout.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. It lets the dialog run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("relations"));
    if (!project.isOpen())
        return 1;
    // Parts by name ("save", "copy", "show"), all without arguments.
    const QStringList parts = app.arguments().mid(1);
    // Names are matched exactly, and one that fits no part runs nothing. The parts run in the
    // fixed order below whatever the order of the arguments, and each sets up its own elements, so
    // any of them can run alone.
    auto wanted = [&parts](const char *name) { return parts.isEmpty() || parts.contains(QLatin1String(name)); };
    if (wanted("save"))
        benchSave();
    if (wanted("copy"))
        benchCopy();
    if (wanted("show"))
        benchShowModel();
    // The exit code does not depend on the goals; whether they were met is told only by the
    // printed lines.
    return 0;
}
