#pragma once
// "管理报表": the tracking items with their craft reports as a tree grid;
// creates and deletes reports, edits a report's properties inside one
// transaction and opens a report in the designer with the tracked
// component as sample data.
#include <QDialog>
#include <QModelIndex>
#include <QVTRecord.h>

#include <memory>

class CraftReportDataMgr;
class PXMReportWidget;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class MatterManageReportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MatterManageReportDialog(QWidget *parent = nullptr);
    ~MatterManageReportDialog() override;

    void setTrackDetail(const QVTRecord &detail) { m_trackDetail = detail; }
    QVTRecord trackDetail() const { return m_trackDetail; }

    QVTGridDataSource *dataSource() const { return m_dataSource; }
    QVTGridDataSourceModel *gridModel() const { return m_model; }
    CraftReportDataMgr *dataMgr() const { return m_dataMgr; }
    // The report view of the data manager: the designer opens from it.
    PXMReportWidget *reportWidget() const { return m_reportWidget; }

    QGridLayout *gridLayout = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *m_pBtnNewReport = nullptr;
    QPushButton *m_pBtnDeleteReport = nullptr;
    QPushButton *m_pBtnManageProp = nullptr;
    QPushButton *m_pBtnDesignReport = nullptr;
    QVTTableView *m_tableView = nullptr;

public slots:
    void slotCurrentChanged(const QModelIndex &index);
    void slotNewMatterReport();
    void slotDelMatterReport();
    void slotManageProp();
    void slotDesignReport();

private:
    class PropertyNames;

    void setupUi();
    QVTRecord currentOf(const QString &tableName) const;

    QVTGridDataSource *m_dataSource = nullptr;
    QVTGridDataSourceModel *m_model = nullptr;
    QVTRecord m_trackDetail;
    CraftReportDataMgr *m_dataMgr = nullptr;
    PXMReportWidget *m_reportWidget = nullptr;
    std::unique_ptr<PropertyNames> m_propertyNames;
};
