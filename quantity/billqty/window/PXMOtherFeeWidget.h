#pragma once
// The other-fee tab: the fees of "other_fee" paid in the range (plan or
// real pay date, cost budget) shown with all their parent rows.
#include <QDate>
#include <QWidget>

class QComboBox;
class QPushButton;
class QToolBar;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class PXMOtherFeeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PXMOtherFeeWidget(QWidget *parent = nullptr);
    ~PXMOtherFeeWidget() override;

    void setDateRange(const QDate &start, const QDate &end);
    void reloadFees();
    void setDateTypeSilently(int index);
    void setToolBarVisible(bool visible);
    void activateGrid();

    // The pay-date filter of the range, %3 the budget type.
    static QString feeFilter(const QDate &start, const QDate &end, bool plan);
    // The filter the grid's view holds now.
    QString viewFilter() const;

    bool plan = true;
    bool stale = false;
    QDate start, end;

    QComboBox *dateTypeCombo() const { return m_dateType; }
    QVTTableView *gridView() const { return m_grid; }
    QVTGridDataSource *gridSource() const { return m_source; }

signals:
    void sigDateTypeChanged(int index);

public slots:
    void slotDateTypeIndexChanged(int index);
    void slotRefresh();

private:
    void setViewFilter(const QString &filter);

    QToolBar *m_toolBar = nullptr;
    QComboBox *m_dateType = nullptr;
    QVTTableView *m_grid = nullptr;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_model = nullptr;
};
