#pragma once
// The 4D window's quantity window: the quantities of the elements whose
// tasks fall into the time line's range, summed one of five ways, narrowed
// by the filter cards and exported as the grid shows them.
#include "ElementQuantityTable.h"
#include "QuantityFilter.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;
class SeniorQueryFilterCardListDialog;

class SeniorQueryElementQuantityWgt : public QWidget
{
    Q_OBJECT
public:
    explicit SeniorQueryElementQuantityWgt(QWidget *parent = nullptr);
    ~SeniorQueryElementQuantityWgt() override;

    // Does nothing while hidden. A failure empties the summary, closes the
    // progress window and is logged, not thrown.
    void calculateFromElements(const QVector<Edo *> &elements, const GlobalUtils::SegmentFilterMap *filter);
    void setDataChanged(bool changed) { m_bDataChanged = changed; }
    bool dataChanged() const { return m_bDataChanged; }
    void refreshSummary();
    void applyFilter(QuantityFilterMap &filter);

    ElementQuantityTable &quantities() { return m_table; }
    QVTTableView *tableView() const { return m_tableView; }
    QComboBox *dateTypeBox() const { return m_pCmboxDateType; }
    QComboBox *sumTypeBox() const { return m_comBoxSumpType; }
    QPushButton *exportButton() const { return m_pBtnExportExcel; }
    QPushButton *filterButton() const { return m_pBtnFilter; }
    QPushButton *cancelFilterButton() const { return m_pBtnCancelFilter; }
    SeniorQueryFilterCardListDialog *filterDialog() const { return m_pFilterDialog; }

signals:
    void sigDateTypeChanged(int index);

public slots:
    void slotSumTypeChange(int index);
    void slotExportExcel();
    void slotFilterDialog();
    void slotCancelFilter();
    void slotDateTypeIndexChanged(int index);

private:
    void buildForm();
    void setupGrid();
    void connectSignals();
    void newFilterDialog();

    ElementQuantityTable m_table;
    QVTGridDataSource *m_pDataSource = nullptr;
    QVTGridDataSourceModel *m_pDataSourceModel = nullptr;
    SeniorQueryFilterCardListDialog *m_pFilterDialog = nullptr;
    bool m_bDataChanged = true;

    QComboBox *m_pCmboxDateType = nullptr;
    QLabel *m_labSumType = nullptr;
    QComboBox *m_comBoxSumpType = nullptr;
    QPushButton *m_pBtnExportExcel = nullptr;
    QPushButton *m_pBtnFilter = nullptr;
    QPushButton *m_pBtnCancelFilter = nullptr;
    QVTTableView *m_tableView = nullptr;
};
