#pragma once
// The tracked-component query of the ticked plans: the grid with its row
// buttons, the condition filter, the view settings, the spreadsheet and QR
// label exports, and the selection link with the model view.
#include <QHash>
#include <QList>
#include <QPair>
#include <QVTTable.h>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QWidget>

#include <functional>

class ComponentDetailWnd;
class EdoNode;
class MatterFilterDialog;
class MatterViewSetting;
class ProgressBar;
class QGridLayout;
class QItemSelection;
class QVBoxLayout;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;
class QueryTrackDetailActions;
class QueryTrackDetailDataMgr;

class QueryTrackDetail : public QWidget
{
    Q_OBJECT
public:
    explicit QueryTrackDetail(QWidget *parent = nullptr);
    ~QueryTrackDetail() override;

    // Shows the components of these plans (none: the placeholder grid).
    void updateDetails(const QVTRecordList &plans);

    // Distinct planned-tracker names of the shown plans' components, in the
    // order met.
    QStringList trackerNames() const;
    // The project's component of the grid's current row (null when none).
    QVTRecord currentDetail() const;

    QVTTableView *tableView() const { return m_tableView; }
    QVTTableView *tempTableView() const { return m_pTempTableView; }
    QVTGridDataSource *detailSource() const { return m_pSource; }
    QVTGridDataSourceModel *detailModel() const { return m_pModel; }
    // Caption widths in the application's font, which the grid draws them in.
    static std::function<int(const QString &caption)> captionMeasure();
    QueryTrackDetailDataMgr *dataMgr() const { return m_pDataMgr; }
    QueryTrackDetailActions *actions() const { return m_pActions; }
    MatterFilterDialog *filterDialog() const { return m_pFilterDlg; }
    MatterViewSetting *viewSettingDialog() const { return m_pViewSetting; }
    ComponentDetailWnd *componentDetailWnd() const { return m_pComponentDetailWnd; }
    const QSet<quint64> &selectedEdos() const { return m_edoSet; }
    bool isActive() const { return m_bActive; }

    // Tests replace the file choice of the spreadsheet export (empty: the
    // save dialog).
    static void setSaveFileChooser(std::function<QString()> chooser);

signals:
    void sigHighlightEdos(QSet<quint64> edoSet);
    void sigShowModel(int state);
    void sigConnModel(int state);
    void sigLucencyEdo(int state);
    void sigShowEdoByProcedureColor(int state);
    void sigRefreshComponentDetailWnd(QSet<quint64> edoSet);
    void sigSetBtnExportExlEnabled(bool enable);
    void sigSetBtnConditionFilterEnabled(bool enable);
    void sigSetBtnComponentDetailEnabled(bool enable);
    void sigSetBtnViewSettiingEnabled(bool enable);
    void sigSetBtnExportQRCodeEnabled(bool enable);

public slots:
    void slotConditionFilter();
    void slotViewSetting();
    void slotExportExl();
    void slotExportQRCodes();
    void slotReportManage();
    void slotPrintReport();
    void slotDoubleClickedHeader(int idx);
    void slotSelectionChanged();
    void slotLucencyEdo(int state);
    void slotShowEdoByProcedureColor(int state);
    void slotShowComponentDetailWnd();
    void slotSelectedEdos(QHash<quint64, EdoNode *> &hashNodes);
    void slotShowModel(int state);

protected:
    // The report dialogs for the current component; they come with the
    // report engine.
    virtual void openReportManage(const QVTRecord &detail);
    virtual void openPrintReport(const QVTRecord &detail);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void initDetailGrid();
    void initEmptyGrid();
    void activateSources();
    void deactivateSources();
    void refreshProcedureCells();
    void rebuild(const QVTRecordList &plans, ProgressBar &progress);
    void showEmpty();
    void applyFilter(const QString &filter);
    void placeButtons();
    void collectSelectedEdos(const QVTRecordList &rows);
    bool canShowComponentDetail(const QVTRecordList &rows) const;
    void clearSectionMoves();
    // Whether the shown rows still stand for these plans: same plans, no
    // change to the tables they were read from.
    bool showsCurrent(const QVTRecordList &plans) const;
    void watchInputs();
    void unwatchInputs();

    QGridLayout *gridLayout = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QVTTableView *m_tableView = nullptr;
    QVTTableView *m_pTempTableView = nullptr;
    QVTGridDataSource *m_pSource = nullptr;
    QVTGridDataSourceModel *m_pModel = nullptr;
    QVTGridDataSource *m_pTempSource = nullptr;
    QVTGridDataSourceModel *m_pTempModel = nullptr;
    QueryTrackDetailDataMgr *m_pDataMgr = nullptr;
    QueryTrackDetailActions *m_pActions = nullptr;
    QVTRecordList m_plans;
    MatterFilterDialog *m_pFilterDlg = nullptr;
    quint64 m_filterItemId = 0;
    MatterViewSetting *m_pViewSetting = nullptr;
    ComponentDetailWnd *m_pComponentDetailWnd = nullptr;
    bool m_bActive = false;
    QSet<quint64> m_edoSet;
    QList<quint64> m_shownPlanIds;
    QList<QPair<QVTTable, int>> m_watched;
    bool m_inputsChanged = true;
    quint64 m_edoGeneration = 0;
    const void *m_edoManager = nullptr;
};
