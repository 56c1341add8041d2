#pragma once
// "复制关联": copies the relation pattern of a task to other tasks of its
// tree level on floors chosen per target (see RelationCopy).
#include <QDialog>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <QVector>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class ContextMenuTableView;
class QueryLineEdit;
class ScheduleFloorDelegate;

class ScheduleCopyRelate : public QDialog
{
    Q_OBJECT
public:
    explicit ScheduleCopyRelate(QWidget *parent = nullptr);
    ~ScheduleCopyRelate() override;

    void setSourceTask(const QVTRecord &task);
    QVector<QVTRecord> changedTasks() const { return m_changedTasks; }
    QVTTable taskTable() const { return m_taskTable; }
    ContextMenuTableView *grid() const { return m_tvTask; }
    QueryLineEdit *searchEdit() const { return m_query; }
    ScheduleFloorDelegate *floorDelegate() const { return m_delegate; }
    // The statement that lists the candidate tasks for a source level.
    static QString taskStatement(int level);

public slots:
    void doSlotEllipsisButtonClicked(const QModelIndex &index);
    void slotFilter();
    void slotClearFilter();
    void accept() override;
    void reject() override;

private:
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QueryLineEdit *m_query = nullptr;
    ContextMenuTableView *m_tvTask = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QVTTable m_taskTable;
    QVTRecord m_sourceTask;
    QVector<QVTRecord> m_changedTasks;
    ScheduleFloorDelegate *m_delegate = nullptr;
};
