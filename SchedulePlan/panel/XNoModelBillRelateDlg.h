#pragma once
// "选择无模型清单": budget files of the contract group on the left, their
// bill items without model elements on the right; relating one gives it to
// the current task.
#include <QDialog>
#include <QItemSelection>
#include <QList>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTTable.h>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class XNoModelBillView;

class XNoModelBillRelateDlg : public QDialog
{
    Q_OBJECT
public:
    XNoModelBillRelateDlg(const QVTRecord &task, QWidget *parent = nullptr);
    ~XNoModelBillRelateDlg() override;

    void setTask(const QVTRecord &task) { m_task = task; }
    QVTRecord task() const { return m_task; }
    void loadBillData();

    // The filter of the bill list for the current choices.
    QString billFilter() const;

    XNoModelBillView *budgetGrid() const { return m_budgetGrid; }
    XNoModelBillView *billGrid() const { return m_billGrid; }
    QVTGridDataSource *budgetSource() const { return m_budgetSource; }
    QVTGridDataSource *billSource() const { return m_billSource; }
    QVTTable billTable() const { return m_billTable; }
    QComboBox *statusBox() const { return m_status; }
    QLineEdit *searchEdit() const { return m_search; }
    QPushButton *relateButton() const { return m_relate; }

signals:
    void sigRelateChaned();

public slots:
    void onCurQuantityChanged(quint64 BQItemkey, double value);
    // Reports the refused rows met since the last report and forgets them.
    void processErrMessage();

private slots:
    void onBudgetFileSelected(const QItemSelection &selected, const QItemSelection &deselected);
    void onComboIndexChanged(int index);
    void onFind();
    void onBillSelected();
    void onRelate();
    void onMouseDoubleClicked(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createModel();
    void createField(QVTTable &table);
    void buildWidgets();
    void refreshBillFilter();
    void relateBill(const QVTRecord &row);

    QVTRecord m_task;
    XNoModelBillView *m_budgetGrid = nullptr;
    QVTGridDataSource *m_budgetSource = nullptr;
    QVTGridDataSourceModel *m_budgetModel = nullptr;
    XNoModelBillView *m_billGrid = nullptr;
    QVTGridDataSource *m_billSource = nullptr;
    QVTGridDataSourceModel *m_billModel = nullptr;
    QVTModel m_model;
    QVTTable m_billTable;
    QPushButton *m_relate = nullptr;
    QComboBox *m_status = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_find = nullptr;
    QList<QVTRecord> m_noRemnant;
    QList<QVTRecord> m_alreadyRelated;
};
