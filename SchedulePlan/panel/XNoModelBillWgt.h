#pragma once
// The bill items given to the current task without model elements: the
// current quantity or percentage of each is edited under quantity checks;
// the relate dialog adds items, cancel removes them.
#include <QItemSelection>
#include <QPointer>
#include <QVTFieldEventHandlers.h>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <QWidget>

#include <memory>

class QAction;
class QToolBar;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class XNoModelBillView;
class XNoModelBillRelateDlg;

class XNoModelBillWgt : public QWidget
{
    Q_OBJECT
public:
    explicit XNoModelBillWgt(QWidget *parent = nullptr);
    ~XNoModelBillWgt() override;

    XNoModelBillView *grid() const { return m_grid; }
    QVTGridDataSource *gridSource() const { return m_source; }
    QAction *relateAction() const { return m_actRelate; }
    QAction *cancelAction() const { return m_actCancel; }
    QVTRecord task() const { return m_task; }
    QVTRecord currentBill() const { return m_currentBill; }
    XNoModelBillRelateDlg *relateDialog() const;

    // The task's count of bill rows from its rows in the table: null when
    // it has none.
    static void refreshRelateNumber(QVTRecord task);

signals:
    void sigCurQuantityChanged(quint64 BQItemkey, double value);
    void sigRelateChaned();

public slots:
    void onScheduleSelectedChanged(const QVTRecord &record);
    void onDeActive();

private slots:
    void onCurrentRecordChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onRelated();
    void onCancelRelated();

private:
    void onAfterDateChanged(IQVTField *field, bool isUpdate);
    void onBeforeDateChanged(IQVTField *field, const QVariant &newValue, bool flag, bool *isUpdate);
    void updateActions();

    XNoModelBillView *m_grid = nullptr;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_sourceModel = nullptr;
    QVTTable m_bills;
    QVTRecord m_task;
    QVTRecord m_currentBill;
    QAction *m_actRelate = nullptr;
    QAction *m_actCancel = nullptr;
    QPointer<XNoModelBillRelateDlg> m_relateDlg;
    int m_editTriggers = 0;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_afterUpdate;
    std::unique_ptr<QVTBeforeUpdateFieldEventHandler> m_beforeUpdate;
};
