#pragma once
// The schedule tasks of the selected elements with all their ancestor
// tasks, as a read-only tree grid of the project's schedule.
#include <QHash>
#include <QWidget>

class EdoNode;
class QGridLayout;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class EDOScheduleInfoWnd : public QWidget
{
    Q_OBJECT
public:
    explicit EDOScheduleInfoWnd(QWidget *parent = nullptr);
    ~EDOScheduleInfoWnd() override;

    QVTTableView *tableView() const { return m_pTableView; }
    QString filter() const;

public slots:
    // Keys: the ids of the selected elements. Does nothing while hidden.
    void slotRefreshScheduleData(QHash<quint64, EdoNode *> &hashNodes);

private:
    QVTGridDataSource *m_pDataSource;
    QVTGridDataSourceModel *m_pDataModel;
    QGridLayout *m_gridLayout;
    QVTTableView *m_pTableView;
};
