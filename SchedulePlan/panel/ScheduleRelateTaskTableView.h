#pragma once
// The predecessor (kind 1) or successor (kind 2) tasks of the current task:
// a copy of the task tree taken once, showing only the linked tasks and the
// summary tasks above them.
#include <ContextMenuTableView.h>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTTable.h>

class QAction;

namespace Sim4DModule {

class ScheduleRelateTaskTableView : public ContextMenuTableView
{
    Q_OBJECT
public:
    explicit ScheduleRelateTaskTableView(QWidget *parent = nullptr);
    ~ScheduleRelateTaskTableView() override;

    void setTaskKind(int kind);
    int taskKind() const { return m_kind; }
    bool isLoaded() const;
    void loadTasks();
    void showRelatedTasks(const QVTRecord &task);

    QVTTable taskTable() const { return m_taskTable; }
    QVTModel taskModel() const { return m_taskModel; }

signals:
    void locateTask(quint64 scheduleID);

private slots:
    void SlotLocateTask();
    void SlotFoldLevelIndexChanged(QAction *action);

private:
    void markRelated(const QVTRecord &task);

    QVTModel m_taskModel;
    QVTTable m_taskTable;
    int m_kind = 1;
};

} // namespace Sim4DModule
