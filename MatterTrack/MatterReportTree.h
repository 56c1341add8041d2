#pragma once
// The tracking items of the project with their craft reports beneath, as a
// tree grid; every change of the current row is announced with its record.
#include <QVTRecord.h>
#include <QWidget>

class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class MatterReportTree : public QWidget
{
    Q_OBJECT
public:
    // Created without a parent whatever is passed: the host adds it to its splitter.
    explicit MatterReportTree(QWidget *parent = nullptr);

    // Gives the source the project's tracking items with their reports
    // beneath; false (nothing set) without the tables.
    static bool setItemReportViews(QVTGridDataSource *source, QVTGridDataSourceModel *model);

    void setTrackItem(const QVTRecord &item) { m_trackItem = item; }
    QVTRecord trackItem() const { return m_trackItem; }
    QVTTableView *view() const { return m_view; }
    QVTGridDataSource *dataSource() const { return m_source; }
    QVTGridDataSourceModel *gridModel() const { return m_model; }

signals:
    void sigSelectedChanged(QVTRecord record);

public slots:
    void slotSelectedChanged();

private:
    void loadViews();

    QVTTableView *m_view = nullptr;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_model = nullptr;
    QVTRecord m_trackItem;
};
