/*
 * Declares a tab page that the window drives through the virtual calls of its base class. The
 * bill-quantity page is handed to the constructor apart from the Qt parent, while requests go out
 * as signals, one carrying a page pointer and one a date-type index. Tool bar, grid, source and
 * model are held as separate pointers, so resultView() gives null until the grid is assigned.
 */
#pragma once
// The measure-cost tab: the range's measure costs summed per measure item,
// the element part and the part of the bills without model elements as
// separate rows. Computes nothing itself: its bill-quantity page does.
#include "PXMSeniorQueryResulteBaseWgt.h"

class PXMSeniorQueryBillQuantityWgt;
class QComboBox;
class QLabel;
class QToolBar;
class QVTGridDataSource;
class QVTGridDataSourceModel;

class PXMSeniorQueryMeasureCostWidget : public PXMSeniorQueryResulteBaseWgt
{
    Q_OBJECT
public:
    PXMSeniorQueryMeasureCostWidget(PXMSeniorQueryBillQuantityWgt *billPage, QWidget *parent = nullptr);
    ~PXMSeniorQueryMeasureCostWidget() override;

    void calculate(const ElementSet *elements, const CalcOptions *options) override;
    void applyDateRange(const QDate &start, const QDate &end) override;
    QVTTableView *resultView() override { return m_grid; }
    void clearResults() override;
    void clearNoModelResults() override;

    void loadMeasureCostSum();
    void setDateTypeSilently(int index);
    void setDateTypeVisible(bool visible);
    void showExportAction();
    bool exportGridToExcel(const QString &path, QString *error = nullptr);

    QComboBox *dateTypeCombo() const { return m_dateType; }
    QVTGridDataSource *gridSource() const { return m_source; }

signals:
    void sigCalcQty(PXMSeniorQueryResulteBaseWgt *page);
    void sigDateTypeChanged(int index);

public slots:
    void slotDateTypeIndexChanged(int index);
    void slotDoCalc();
    void onExportCurrentTab();

private:
    void appendGrouped(const QString &statement);

    // Has no initializer, unlike the pointers below, so the constructor has to set it from
    // billPage; the QWidget parent is a separate argument and may be null.
    PXMSeniorQueryBillQuantityWgt *m_billPage;
    QToolBar *m_toolBar = nullptr;
    QComboBox *m_dateType = nullptr;
    QAction *m_dateTypeEntry = nullptr;
    QLabel *m_spacer = nullptr;
    QAction *m_spacerEntry = nullptr;
    QVTTableView *m_grid = nullptr;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_model = nullptr;
};
