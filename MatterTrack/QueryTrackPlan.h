#pragma once
// The tracking plans of one tracking item with a tick per plan; the ticked
// plans are what the component query and the model colouring take.
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QWidget>

#include <memory>

class IQVTField;
class QGridLayout;
class QVTAfterUpdateFieldEventHandler;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class QueryTrackPlan : public QWidget
{
    Q_OBJECT
public:
    explicit QueryTrackPlan(QWidget *parent = nullptr);
    ~QueryTrackPlan() override;

    // The ticked plans of the chosen tracking item, in the table's order.
    QVTRecordList checkedPlans() const;
    // Chooses the tracking item: lists its plans and says so.
    void setCurrentCraft(quint64 craftId);
    // Stores the item only.
    void setCraftId(quint64 craftId);
    quint64 craftId() const { return m_craftId; }

    QVTTableView *tableView() const { return m_tableView; }
    QVTGridDataSource *dataSource() const { return m_pSource; }
    QVTGridDataSourceModel *dataModel() const { return m_pModel; }

signals:
    void sigSelectedChanged();
    void sigCraftSelectedChange(quint64 craftId);

private:
    void setupUi();
    void initGrid();
    void applyCraftFilter();
    void onCheckedChanged(IQVTField *field, bool flag);

    QGridLayout *gridLayout = nullptr;
    QVTTableView *m_tableView = nullptr;
    QVTGridDataSource *m_pSource = nullptr;
    QVTGridDataSourceModel *m_pModel = nullptr;
    quint64 m_craftId = 0;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_pHandler;
    QVTTable m_table;
};
