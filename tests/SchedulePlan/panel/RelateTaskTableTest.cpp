// The predecessor and successor tables beside the task grid.
#include "Sim4DFixture.h"

#include <ScheduleRelateTaskTableView.h>
#include <TestPaths.h>

#include <GridCurrentRecord.h>
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QVTDataSource.h>
#include <QVTGridDataSource.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTField.h>
#include <QVTEngine.h>
#include <QVTDatabase.h>
#include <QVTTables.h>
#include <QvtFields.h>
#include <QCoreApplication>

#include <stdexcept>

using Sim4DModule::ScheduleRelateTaskTableView;

// Tasks and links are written to the schedule tables, and the view is asked what it shows for one
// task. The view works on a copy taken by loadTasks, so a test has to add its tasks before
// loading.
class RelateTaskTableTest : public Sim4DFixture
{
protected:
    // Parent 0 means a top-level task, and parent_id is then left unset. The dates are the same
    // for every task and play no part in the checks.
    QVTRecord task(const QString &name, quint64 parent = 0)
    {
        QVariantMap v{{"schedule_type", 0}, {"name", name}, {"start_date_plan", QStringLiteral("2026-03-01")},
                      {"end_date_plan", QStringLiteral("2026-03-05")}};
        if (parent)
            v.insert(QStringLiteral("parent_id"), parent);
        return appendRow(table(QStringLiteral("schedule")), v);
    }
    // The first task is the predecessor (ref_work_id) and the second the successor
    // (target_work_id). The delay is stored as text, so forms such as "+1D" and an empty one are
    // possible.
    void link(const QVTRecord &before, const QVTRecord &after, int type, const QString &delay)
    {
        appendRow(table(QStringLiteral("schedule_relation")),
                  {{"ref_work_id", before.id64()}, {"target_work_id", after.id64()}, {"connect_type", type}, {"delay", delay}});
    }
    // Shown rows as "name:type:delay".
    static QStringList shown(const ScheduleRelateTaskTableView &view)
    {
        QStringList out;
        // The filter is the visible field: the table can hold loaded tasks that are not shown at
        // the moment, and those are left out.
        const QVTRecordList rows = view.taskTable().createRecordList(QStringLiteral("visible"));
        for (int i = 0; i < rows.count(); ++i) {
            const QVTRecord r = rows.items(i);
            // A summary task has no link of its own, so its type and delay are empty and it reads
            // as "name::".
            out << QStringLiteral("%1:%2:%3").arg(r.asString(QStringLiteral("name")), r.asString(QStringLiteral("connect_type")),
                                                r.asString(QStringLiteral("delay")));
        }
        return out;
    }
};

TEST_F(RelateTaskTableTest, LinkedTasksWithTheirSummaryTasks)
{
    // Only the innermost task is linked to the current one. The two above it have to appear
    // because they are its parents.
    const QVTRecord top = task(QStringLiteral("主体"));
    const QVTRecord mid = task(QStringLiteral("三层"), top.id64());
    const QVTRecord deep = task(QStringLiteral("柱"), mid.id64());
    const QVTRecord current = task(QStringLiteral("梁"));
    const QVTRecord next = task(QStringLiteral("板"));
    link(deep, current, 1, QStringLiteral("2"));
    // Two links to one task: the one met last wins.
    link(current, next, 1, QStringLiteral("0"));
    link(current, next, 3, QStringLiteral("4"));
    // The link types by their names.
    link(current, task(QStringLiteral("墙")), 2, QString());
    link(current, task(QStringLiteral("顶")), 4, QStringLiteral("+1D"));

    ScheduleRelateTaskTableView pre;
    ScheduleRelateTaskTableView succ;
    // Kind 2 makes this table list successors, while the other one keeps its default and lists
    // predecessors.
    succ.setTaskKind(2);
    EXPECT_FALSE(pre.isLoaded());
    pre.loadTasks();
    succ.loadTasks();
    EXPECT_TRUE(pre.isLoaded());
    // Loading only makes the copy; rows appear once a task is given.
    EXPECT_TRUE(shown(pre).isEmpty());

    pre.showRelatedTasks(current);
    succ.showRelatedTasks(current);
    EXPECT_EQ(shown(pre), (QStringList{QStringLiteral("主体::"), QStringLiteral("三层::"), QStringLiteral("柱:FS:2")}));
    // Types 1 to 4 read FS, SF, SS and FF. The second link to 板 has type 3 and delay 4, so its
    // single row is SS:4, with nothing left of the first link.
    EXPECT_EQ(shown(succ), (QStringList{QStringLiteral("板:SS:4"), QStringLiteral("墙:SF:"), QStringLiteral("顶:FF:+1D")}));
    // Pending events are run before the grid's row nodes are counted, so that they match the three
    // visible records.
    QCoreApplication::processEvents();
    EXPECT_EQ(pre.gridSource()->rowNodes().size(), 3u);

    // A later task is not in the copy; a null task shows nothing.
    const QVTRecord late = task(QStringLiteral("新"));
    // The new link is in the schedule, but its task was added after loadTasks, so the row count
    // stays at three.
    link(late, current, 1, QString());
    pre.showRelatedTasks(current);
    EXPECT_EQ(shown(pre).size(), 3);
    pre.showRelatedTasks(QVTRecord());
    EXPECT_TRUE(shown(pre).isEmpty());

    // Filled again because the null task has just emptied the table, and the picture should have
    // rows.
    pre.showRelatedTasks(current);
    pre.resize(600, 200);
    succ.resize(600, 200);
    pre.show();
    succ.show();
    // Only the saving of the picture is checked, not how it looks.
    EXPECT_TRUE(pre.grab().save(testsupport::artifactPath(QStringLiteral("schedule-pre-tasks.png"))));
    EXPECT_TRUE(succ.grab().save(testsupport::artifactPath(QStringLiteral("schedule-succ-tasks.png"))));
}

TEST_F(RelateTaskTableTest, FoldMenuAndLocate)
{
    const QVTRecord top = task(QStringLiteral("主体"));
    const QVTRecord deep = task(QStringLiteral("柱"), top.id64());
    const QVTRecord current = task(QStringLiteral("梁"));
    link(deep, current, 1, QString());
    ScheduleRelateTaskTableView pre;
    pre.loadTasks();
    pre.showRelatedTasks(current);

    QMenu *fold = nullptr;
    // Entries without a submenu are skipped before their text is compared.
    for (QAction *a : pre.contextMenu()->actions())
        if (a->menu() && a->text() == QStringLiteral("展开至:"))
            fold = a->menu();
    ASSERT_NE(fold, nullptr);
    const QList<QAction *> levels = fold->actions();
    ASSERT_EQ(levels.size(), 6);
    struct Case { int index; int level; };
    // The order 2, 0, 1 gives the levels 2, -1 and 1, so each trigger has to change what the one
    // before it set. Entry 0 stands apart with -1, while the other two give their own index.
    for (const Case &c : {Case{2, 2}, Case{0, -1}, Case{1, 1}}) {
        levels.at(c.index)->trigger();
        EXPECT_EQ(pre.gridSource()->expandLevel(), c.level) << c.index;
    }

    QAction *locate = pre.menuAction(QStringLiteral("定位到任务"));
    ASSERT_NE(locate, nullptr);
    QSignalSpy spy(&pre, &ScheduleRelateTaskTableView::locateTask);
    {
        // Rows are shown but none is current yet, so locating prompts and must not emit the
        // signal.
        ModalAnswers answers;
        answers.yes();
        locate->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("please choose a record")});
    }
    EXPECT_EQ(spy.count(), 0);
    // The grid shows the copy, so the record has to come from the view's own table. The copy keeps
    // the ids of the schedule, which is why the signal can carry the id of the original task.
    pre.setCurrentRecord(pre.taskTable().findByID64(deep.id64()));
    locate->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<quint64>(), deep.id64());
}

// The view locks its model's observers while it updates. An exception in the middle must still
// release them, and the view must work for the next task.
TEST_F(RelateTaskTableTest, ObserversUnlockedWhenTheUpdateThrows)
{
    const QVTRecord current = task(QStringLiteral("梁"));
    ScheduleRelateTaskTableView pre;
    pre.loadTasks();
    // A task of another model whose link table lacks the link field makes
    // the lookup throw.
    QVTModel other = qvtEngine().createModel(false, EVLEngine());
    // The tables and fields are laid out between setMode(0) and setMode(2), and the row is added
    // only after that.
    other.setMode(0);
    QVTDatabase db = other.New(QStringLiteral("DB"));
    other.add(db);
    QVTTable tasks = db.tables().New(0);
    tasks.setName(QStringLiteral("schedule"));
    testsupport::addField(tasks, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    db.tables().add(tasks);
    // This link table has nothing but an id, so looking up links by ref_work_id or target_work_id
    // has no field to use.
    QVTTable links = db.tables().New(0);
    links.setName(QStringLiteral("schedule_relation"));
    testsupport::addField(links, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    db.tables().add(links);
    other.setMode(2);
    const QVTRecord foreign = appendRow(other.findTable(QStringLiteral("DB"), QStringLiteral("schedule")), {});
    EXPECT_ANY_THROW(pre.showRelatedTasks(foreign));
    EXPECT_FALSE(pre.taskModel().observersLocked());
    // An ordinary task afterwards shows that the view is still usable and again ends unlocked.
    pre.showRelatedTasks(current);
    EXPECT_FALSE(pre.taskModel().observersLocked());
}

TEST_F(RelateTaskTableTest, ChainsThatComeBackToThemselvesAreWalkedOnce)
{
    // 甲 <-> 乙, 丙 -> 丙, and 戊 under 丁 under 甲: each walk must end.
    QVTRecord first = task(QStringLiteral("甲"));
    const QVTRecord second = task(QStringLiteral("乙"), first.id64());
    QVTRecord self = task(QStringLiteral("丙"));
    const QVTRecord under = task(QStringLiteral("丁"), first.id64());
    const QVTRecord deep = task(QStringLiteral("戊"), under.id64());
    const QVTRecord current = task(QStringLiteral("梁"));
    // The loops can only be closed once both tasks have their ids. It has to happen before
    // loadTasks, so that the copy contains them.
    first.setAsUInt64(QStringLiteral("parent_id"), second.id64());
    self.setAsUInt64(QStringLiteral("parent_id"), self.id64());
    link(second, current, 1, QString());
    link(self, current, 1, QString());
    link(deep, current, 1, QString());
    ScheduleRelateTaskTableView pre;
    pre.loadTasks();
    // From 乙 the walk goes up to 甲 and meets 乙 again, where it stops. 丙 stops at itself, and 戊
    // goes through 丁 to 甲. That makes five rows, each once. 甲 and 丁 are there only as parents, so
    // their type stays empty.
    pre.showRelatedTasks(current);
    QStringList names = shown(pre);
    // Sorted because the check is about which tasks appear, not about their order within a loop.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("丁::"), QStringLiteral("丙:FS:"), QStringLiteral("乙:FS:"),
                                  QStringLiteral("戊:FS:"), QStringLiteral("甲::")}));
}
