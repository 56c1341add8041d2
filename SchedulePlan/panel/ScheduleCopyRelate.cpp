/*
 * Lets the user copy the relations of one source task to other tasks, with floors chosen row by
 * row. setSourceTask fills m_taskTable with candidate tasks and shows it in the grid, the ellipsis
 * slot writes the chosen floors into a row, and accept reads them back and hands them to
 * RelationCopy. The search slots change only the filter of the grid's view, so the table that
 * accept walks stays complete. Until setSourceTask has run with a task there is nothing to filter
 * or copy.
 */
#include "ScheduleCopyRelate.h"

#include "ScheduleFloorDelegate.h"
#include "ScheduleFloorDlg.h"
#include "SchedulePanelResources.h"

#include <ContextMenuTableView.h>
#include <GridCurrentRecord.h>
#include <MessageBoxes.h>
#include <MirelEdoManager.h>
#include <QueryLineEdit.h>
#include <RelationCopy.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVTFilterText.h>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTView.h>

ScheduleCopyRelate::ScheduleCopyRelate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    initSchedulePanelResources();
    setObjectName(QStringLiteral("ScheduleCopyRelate"));
    resize(404, 428);
    setBaseSize(1270, 720);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(9);
    setFont(f);
    setWindowTitle(tr("复制关联"));
    verticalLayout = new QVBoxLayout(this);
    horizontalLayout_2 = new QHBoxLayout;
    m_query = new QueryLineEdit;
    m_query->setParent(this);
    m_query->setFixedHeight(25);
    horizontalLayout_2->addWidget(m_query);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_2);
    m_tvTask = new ContextMenuTableView(this);
    m_tvTask->setObjectName(QStringLiteral("m_tvTask"));
    verticalLayout->addWidget(m_tvTask);
    widget = new QWidget(this);
    widget->setMaximumHeight(25);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnOk = new QPushButton(tr("确定"), widget);
    m_btnCancel = new QPushButton(tr("取消"), widget);
    horizontalLayout->addWidget(m_btnOk);
    horizontalLayout->addWidget(m_btnCancel);
    verticalLayout->addWidget(widget);

    m_tvTask->setRowDecoration(false);
    m_delegate = new ScheduleFloorDelegate(m_tvTask);
    m_tvTask->setItemDelegate(m_delegate);
    connect(m_delegate, &ScheduleFloorDelegate::signalEllipsisButtonClicked, this,
            &ScheduleCopyRelate::doSlotEllipsisButtonClicked);
    // Both buttons go through the overrides below, so OK runs the copy first and may leave the
    // dialog open.
    connect(m_btnOk, &QPushButton::clicked, this, &ScheduleCopyRelate::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &ScheduleCopyRelate::reject);
    connect(m_query, &QueryLineEdit::signalQuery, this, &ScheduleCopyRelate::slotFilter);
    connect(m_query, &QueryLineEdit::signalClear, this, &ScheduleCopyRelate::slotClearFilter);
}

ScheduleCopyRelate::~ScheduleCopyRelate() = default;

// The empty FloorIDs and FloorNames and the false CanSelect are placeholder columns: setSourceTask
// fills CanSelect, and the floor dialog fills the other two. The level test is made on the parent
// of each task, so rows above the source's level are listed too.
QString ScheduleCopyRelate::taskStatement(int level)
{
    return QStringLiteral("Select id, parent_id, Name, '' as FloorIDs, '' as FloorNames, false as CanSelect From "
                          "schedule Where (GetRecordLevel(getRecord(schedule.parent_id))<=%1) and (schedule_type = 0)")
        .arg(level);
}

void ScheduleCopyRelate::setSourceTask(const QVTRecord &task)
{
    // Stored before the null test, so a null task also replaces an earlier source, while the table
    // and the grid keep their content.
    m_sourceTask = task;
    if (task.isNull())
        return;
    const QVTTable schedule = task.table();
    const int level = task.level();
    QVTModel model = schedule.model();
    m_taskTable = model.executeSQL(taskStatement(level));
    for (int i = 0; i < m_taskTable.recordCount(); ++i) {
        QVTRecord row = m_taskTable.records(i);
        // The level is taken from the record in the schedule table, not from the copy in the query
        // result. Only another task on the source's own level becomes selectable; the source
        // itself and rows on other levels are listed with CanSelect false.
        const QVTRecord original = schedule.findByID64(row.id64());
        row.setAsBoolean(QStringLiteral("CanSelect"),
                         !original.isNull() && original.level() == level && row.id64() != task.id64());
    }
    m_tvTask->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/ScheduleCopyRelate.KQZ"));
    m_tvTask->setViews({m_taskTable.createView(QString())});
}

void ScheduleCopyRelate::doSlotEllipsisButtonClicked(const QModelIndex &index)
{
    // The row comes from the grid's current record; the index only tells the column. Fixed columns
    // are subtracted because the index counts them and kFloorColumn does not.
    QVTRecord row = gridCurrentRecord(m_tvTask);
    if (row.isNull() || index.column() - QVTDefaultItemDelegate::fixedColumns(index) != ScheduleFloorDelegate::kFloorColumn)
        return;
    auto *floors = new ScheduleFloorDlg(this);
    // Names are for display and ids are what accept reads, so both are written together.
    // Cancelling keeps the earlier choice.
    if (floors->exec() == QDialog::Accepted) {
        row.setAsString(QStringLiteral("FloorNames"), floors->floorNames());
        row.setAsString(QStringLiteral("FloorIDs"), floors->floorIds());
    }
    delete floors;
}

void ScheduleCopyRelate::slotFilter()
{
    const QString text = m_query->text().trimmed();
    QVTView view = m_tvTask->viewAt(0);
    if (view.isNull() || m_taskTable.isNull())
        return;
    if (text.isEmpty()) {
        view.setFilter(QString());
        return;
    }
    const QVTRecordList matches = m_taskTable.createRecordList(
        QStringLiteral("(Name like %1)").arg(QVTFilterText::likeContains(text)));
    // Each match is listed with its ancestors, so that a hit is not cut off from its parents in
    // the tree. Example: 9 and 10 are children of 4, which is a child of 1, and both match. The
    // first climb adds 9, 4, 1; the second adds 10 and stops at 4, because the ancestors of a seen
    // id are already in. The seen set also ends the climb if parent ids form a loop.
    QList<quint64> ids;
    QSet<quint64> seen;
    for (const QVTRecord &match : matches) {
        for (QVTRecord r = match; !r.isNull() && !seen.contains(r.id64());
             r = r.dataIsNull(QStringLiteral("parent_id")) ? QVTRecord()
                                                            : m_taskTable.findByID64(r.asUInt64(QStringLiteral("parent_id")))) {
            seen.insert(r.id64());
            ids << r.id64();
        }
    }
    // No match shows no row.
    view.setFilter(ids.isEmpty() ? QStringLiteral("(false)")
                                 : QStringLiteral("%1 in [%2]").arg(QStringLiteral("id"), QVTFilterText::idList(ids)));
}

void ScheduleCopyRelate::slotClearFilter()
{
    QVTView view = m_tvTask->viewAt(0);
    if (!view.isNull())
        view.setFilter(QString());
}

void ScheduleCopyRelate::accept()
{
    QVector<RelationCopy::Target> targets;
    // Goes over the table and not the view, so rows hidden by the search are passed on with their
    // floors, as are rows without floors.
    for (int i = 0; !m_taskTable.isNull() && i < m_taskTable.recordCount(); ++i) {
        const QVTRecord row = m_taskTable.records(i);
        targets.append({row.id64(), row.asString(QStringLiteral("FloorIDs"))});
    }
    const RelationCopy::Result result = RelationCopy::copyToFloors(m_sourceTask, targets, MirelEdoManager::instance());
    // Without keys the call ends with no message, and the dialog stays open.
    if (!result.hadKeys)
        return;
    if (!result.ok) {
        // Rolled back: every task stays as it was; the dialog stays open.
        showCritical(result.error, this);
        return;
    }
    // Kept before the message is shown, and only after a successful copy, for the caller to read
    // through changedTasks.
    m_changedTasks = result.changed;
    if (result.prepared > 0)
        showInformation(tr("复制成功!"), this);
    else
        showInformation(tr("复制失败,可能的原因:目标楼层没有该流水段或目标任务已关联该流水段"), this);
    QDialog::accept();
}

void ScheduleCopyRelate::reject()
{
    QDialog::reject();
}
