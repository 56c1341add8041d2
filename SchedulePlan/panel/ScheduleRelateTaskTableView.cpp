/*
 * Builds a private copy of the project's schedule tree and shows only the tasks linked to one
 * given task. The constructor defines the scratch table and the context menu, and loadTasks fills
 * the table with every row hidden. After that, showRelatedTasks resets the marks and markRelated
 * sets visible on linked rows and their ancestors, which is the field the view is created on. Rows
 * keep the project's task ids, so links read from the project find their copies here and
 * locateTask can hand an id back out. loadTasks has to run before showRelatedTasks, which marks
 * only rows already copied.
 */
#include "ScheduleRelateTaskTableView.h"

#include "ScratchTables.h"
#include "SchedulePanelResources.h"

#include <GridCurrentRecord.h>
#include <KRVMessages.h>
#include <MirelProject.h>
#include <Sim4DResources.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStringList>
#include <QVTDataSource.h>
#include <QVTField.h>
#include <QVTGridDataSource.h>
#include <QVTRecordList.h>
#include <QVTTypes.h>

namespace Sim4DModule {

namespace {

// Any kind other than 1 gets the successor layout, the same split markRelated makes when it picks
// the link fields.
QString layoutOf(int kind)
{
    return QStringLiteral(":/Res/KQZ/Sim4D/") + (kind == 1 ? QStringLiteral("PreTask.KQZ") : QStringLiteral("SuccTask.KQZ"));
}

// The name of a link type (1 FS, 2 SF, 3 SS, 4 FF); any other value as it
// stands.
QString linkTypeName(const QString &type)
{
    // List position is the type number less one, so "3" gives names.at(2), "SS". Text that isn't a
    // number, or a number such as "7", comes back unchanged.
    static const QStringList names{QStringLiteral("FS"), QStringLiteral("SF"), QStringLiteral("SS"), QStringLiteral("FF")};
    bool ok = false;
    const int n = type.toInt(&ok);
    return ok && n >= 1 && n <= 4 ? names.at(n - 1) : type;
}

// Unlocks the observers on every way out.
class ObserverLock
{
public:
    // The lock call goes through m_model because the argument has already been moved from.
    explicit ObserverLock(QVTModel model) : m_model(std::move(model)) { m_model.beginLockObservers(); }
    ~ObserverLock() { m_model.endLockObservers(); }
    ObserverLock(const ObserverLock &) = delete;
    ObserverLock &operator=(const ObserverLock &) = delete;

private:
    QVTModel m_model;
};

} // namespace

ScheduleRelateTaskTableView::ScheduleRelateTaskTableView(QWidget *parent) : ContextMenuTableView(parent)
{
    initSchedulePanelResources();
    m_taskModel = createScratchModel();
    m_taskTable = addScratchTable(m_taskModel, QStringLiteral("schedule"),
                                  {{qfkPrimaryKey, QStringLiteral("id"), qdtUInt64},
                                   {qfkForeignKey, QStringLiteral("parent_id"), qdtUInt64, QStringLiteral("schedule")},
                                   {qfkData, QStringLiteral("name"), qdtString},
                                   {qfkData, QStringLiteral("start_date_plan"), qdtDateTime},
                                   {qfkData, QStringLiteral("end_date_plan"), qdtDateTime},
                                   {qfkData, QStringLiteral("connect_type"), qdtString},
                                   {qfkData, QStringLiteral("delay"), qdtString},
                                   {qfkData, QStringLiteral("visible"), qdtBoolean}});
    // Comes after addScratchTable because tables are defined while the model is still in mode 0.
    m_taskModel.setMode(2);

    auto *locate = new QAction(sim4dIcon(QStringLiteral(":/Res/Pic/Redo.png")), tr("定位到任务"), this);
    connect(locate, &QAction::triggered, this, &ScheduleRelateTaskTableView::SlotLocateTask);
    addMenuAction(locate);
    auto *fold = new QMenu(tr("展开至:"), this);
    fold->setIcon(sim4dIcon(QStringLiteral(":/Res/Pic/ExpandAll.png")));
    auto *group = new QActionGroup(fold);
    group->setExclusive(true);
    const QStringList levels{tr("全部"), tr("1级"), tr("2级"), tr("3级"), tr("4级"), tr("5级")};
    for (int i = 0; i < levels.size(); ++i) {
        QAction *a = fold->addAction(levels.at(i));
        a->setCheckable(true);
        // The position doubles as the fold level read back in SlotFoldLevelIndexChanged: 0 for
        // all, 1 to 5 for the levels, so the order of the list matters.
        a->setData(i);
        group->addAction(a);
    }
    connect(group, &QActionGroup::triggered, this, &ScheduleRelateTaskTableView::SlotFoldLevelIndexChanged);
    addMenu(fold);

    initGridStyle(layoutOf(m_kind));
}

ScheduleRelateTaskTableView::~ScheduleRelateTaskTableView() = default;

// Changes the layout and the link direction used by the next showRelatedTasks; rows already marked
// are not worked out again here.
void ScheduleRelateTaskTableView::setTaskKind(int kind)
{
    m_kind = kind;
    initGridStyle(layoutOf(m_kind));
}

bool ScheduleRelateTaskTableView::isLoaded() const
{
    return gridSource() && gridSource()->active();
}

void ScheduleRelateTaskTableView::loadTasks()
{
    // Cleared before the project is checked, so without a loaded project the view ends up empty
    // instead of showing old tasks.
    m_taskTable.clear();
    MirelProject *project = MirelProject::instance();
    if (project && project->isLoaded()) {
        // connect_type and delay are not selected because they belong to a link, not to a task;
        // markRelated fills them. The constant false hides every row until then.
        const QStringList fields{QStringLiteral("id"),           QStringLiteral("parent_id"),
                                 QStringLiteral("name"),         QStringLiteral("start_date_plan"),
                                 QStringLiteral("end_date_plan"), QStringLiteral("false as visible")};
        QVTModel main = project->mainModel();
        m_taskTable.appendFrom(main.executeSQL(QStringLiteral("select ") + fields.join(QLatin1Char(',')) +
                                               QStringLiteral(" from ") + QStringLiteral("schedule")));
    }
    setViews({m_taskTable.createView(QStringLiteral("visible"))});
}

void ScheduleRelateTaskTableView::showRelatedTasks(const QVTRecord &task)
{
    // Held over both the reset and the marking, so observers are not told about the state in
    // between, where no task is shown.
    ObserverLock lock(m_taskModel);
    // The reset must come before the marking: rows of the previous task would stay visible, and
    // the walk up in markRelated stops at a visible row. With a null task this leaves the grid
    // empty.
    m_taskModel.executeSQL(QStringLiteral("update Schedule set visible = false, connect_type = NullString, delay = NullString"));
    if (!task.isNull())
        markRelated(task);
}

// Reads the links from the given task's own model, so the task must be a record with
// schedule_relation details; the scratch model holds only the task table.
void ScheduleRelateTaskTableView::markRelated(const QVTRecord &task)
{
    // For predecessors the current task is the link's target and the row to show is its ref; for
    // successors the two swap.
    const bool pre = m_kind == 1;
    const QString linkField = pre ? QStringLiteral("target_work_id") : QStringLiteral("ref_work_id");
    const QString otherField = pre ? QStringLiteral("ref_work_id") : QStringLiteral("target_work_id");
    const QVTRecordList links =
        task.detailRecords(QStringLiteral("schedule_relation"), QStringLiteral("~%1").arg(linkField));
    for (int i = 0; i < links.count(); ++i) {
        const QVTRecord link = links.items(i);
        QVTRecord row = m_taskTable.findByID64(link.asUInt64(otherField));
        // A linked task that was not in the schedule when loadTasks ran has no copy and is passed
        // over.
        if (row.isNull())
            continue;
        // If two links lead to the same task, the later one overwrites the type and delay of the
        // earlier.
        row.setAsBoolean(QStringLiteral("visible"), true);
        row.setAsString(QStringLiteral("connect_type"), linkTypeName(link.asString(QStringLiteral("connect_type"))));
        row.setAsString(QStringLiteral("delay"), link.asString(QStringLiteral("delay")));
        // A shown row has its whole chain shown already: the walk ends
        // there, which also ends it on a chain that comes back to itself.
        for (QVTRecord up = row.findField(QStringLiteral("parent_id")).masterRecord();
             !up.isNull() && !up.asBoolean(QStringLiteral("visible"));
             up = up.findField(QStringLiteral("parent_id")).masterRecord())
            up.setAsBoolean(QStringLiteral("visible"), true);
    }
}

void ScheduleRelateTaskTableView::SlotFoldLevelIndexChanged(QAction *action)
{
    if (!action)
        return;
    const int level = action->data().toInt();
    // 0 unfolds everything (the source's level -1 expands the whole tree).
    if (gridSource())
        gridSource()->expandToLevel(level == 0 ? -1 : level);
}

void ScheduleRelateTaskTableView::SlotLocateTask()
{
    const QVTRecord current = gridCurrentRecord(this);
    if (!current.isNull())
        emit locateTask(current.id64());
    else
        showPrompt(tr("please choose a record"), true, this);
}

} // namespace Sim4DModule
