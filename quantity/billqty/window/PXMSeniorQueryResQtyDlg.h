#pragma once
// The modal dialog "资源工程量": the resource quantities of the current
// calculation summed by resource, flow segment or floor, filtered by the
// labour, material and machine boxes, with the resources of the bills
// without model elements merged in by code.
#include <QDialog>
#include <QStringList>

#include <functional>

class PXMSeniorQueryBillQuantityWgt;
class QCheckBox;
class QComboBox;
class QToolBar;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class PXMSeniorQueryResQtyDlg : public QDialog
{
    Q_OBJECT
public:
    // The parent is the bill-quantity page whose tables the dialog reads.
    explicit PXMSeniorQueryResQtyDlg(QWidget *parent);
    ~PXMSeniorQueryResQtyDlg() override;

    void clearResult();
    void reload();
    void loadResources(int summaryType);
    void addNoModelResources();
    void setSummaryType(int index, bool toolBarVisible);
    QVTTableView *resultView() const { return m_grid; }

    // "(IsHasRadio=false) and (...)" with "false" for an unchecked box.
    static QString costTypeFilter(bool labour, bool material, bool machine);
    QString costTypeFilter() const;

    QComboBox *summaryCombo() const { return m_summary; }
    QCheckBox *labourBox() const { return m_labour; }
    QCheckBox *materialBox() const { return m_material; }
    QCheckBox *machineBox() const { return m_machine; }
    QAction *exportAction() const { return m_export; }
    bool exportGridToExcel(const QString &path, QString *error = nullptr);

    // Where the units rounded to whole numbers come from; empty restores
    // "UnSlicedQtyType.ini" beside the program.
    static void setUnslicedUnitsSource(std::function<QStringList()> source);

public slots:
    void slotCurrentIndexChanged(int index);
    void slotCheckStateChanged(int state);
    void onExportCurrentTab();

private:
    void roundUnslicedUnits();
    void setGridColumnHidden(int gridColumn, bool hidden);

    QToolBar *m_toolBar = nullptr;
    QComboBox *m_summary = nullptr;
    QCheckBox *m_labour = nullptr;
    QCheckBox *m_material = nullptr;
    QCheckBox *m_machine = nullptr;
    QAction *m_export = nullptr;
    QVTTableView *m_grid = nullptr;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_model = nullptr;
    PXMSeniorQueryBillQuantityWgt *m_page = nullptr;
};
