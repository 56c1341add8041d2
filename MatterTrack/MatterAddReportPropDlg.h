#pragma once
// The properties of one craft report: add, delete, and set which element
// property feeds each (through the property selection dialog).
#include <QDialog>
#include <QVTRecord.h>

#include <functional>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;
class MatterSelReportPropDlg;

class MatterAddReportPropDlg : public QDialog
{
    Q_OBJECT
public:
    MatterAddReportPropDlg(const QVTRecord &report, QWidget *parent = nullptr);
    ~MatterAddReportPropDlg() override;

    QVTGridDataSource *dataSource() const { return m_dataSource; }
    QVTTableView *tableView() const { return m_tableView; }

    // Tests replace the modal run of the selection dialog (empty: exec).
    using SelectionRunner = std::function<void(MatterSelReportPropDlg &dialog)>;
    static void setSelectionRunner(SelectionRunner runner);

    QGridLayout *gridLayout = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QPushButton *m_pBtnNewProp = nullptr;
    QPushButton *m_pBtnPropSetting = nullptr;
    QPushButton *m_pBtnDelProp = nullptr;
    QPushButton *m_pBtnOk = nullptr;
    QPushButton *m_pBtnCancel = nullptr;

public slots:
    void slotAddReportProp();
    void slotDelReportProp();
    void slotSetReportProp();

private:
    void setupUi();

    QVTGridDataSource *m_dataSource = nullptr;
    QVTGridDataSourceModel *m_model = nullptr;
    QVTTableView *m_tableView = nullptr;
    QVTRecord m_report;
};
