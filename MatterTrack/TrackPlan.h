/*
 * Declares the widget that joins a plan grid, a detail widget and a model area and offers the work
 * on them as slots. Enable signals with a bool tell the outside which actions are possible, so
 * buttons need not live in this class. Between calls it keeps a current plan record, two tables
 * and two connection handles, and its pointer getters lend out parts without giving up ownership.
 */
#pragma once
// The tracking-plan page: the grid of the project's tracking plans, the
// tracked components of the current plan beside it and, below, the model
// area (floor and element-type trees, model viewer, property panel).
#include <QHash>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <QWidget>

#include <memory>

class ContextMenuTableView;
class CraftSelectorDelegate;
class DisplayModelWidget;
class EdoNode;
class IQVTField;
class QHBoxLayout;
class QSplitter;
class QVBoxLayout;
class QVTBeforeUpdateFieldEventHandler;
class TrackDetailWgt;

class TrackPlan : public QWidget
{
    Q_OBJECT
public:
    explicit TrackPlan(QWidget *parent = nullptr);
    // Defined out of line because m_dateHandler is a unique_ptr to a class only forward declared
    // here: deleting it needs the full type, which a body in this header would lack.
    ~TrackPlan() override;

    void init();
    void showModelArea(int state);
    void moveUp();
    void moveDown();

    // Before any field of matter_track is written.
    void onBeforeUpdatePlanDate(IQVTField *field, const QVariant &newValue, bool flag, bool *accept);
    // The detail-to-model relay.
    void highlightSelectedDetails();

    ContextMenuTableView *planGrid() const { return m_tvTrackPlan; }
    TrackDetailWgt *detailWidget() const { return m_trackDetail; }
    DisplayModelWidget *modelArea() const { return m_modelArea; }
    CraftSelectorDelegate *craftDelegate() const { return m_delegate; }
    QVTRecord cachedPlan() const { return m_currentPlan; }
    bool modelInterconnect() const { return m_modelSel; }
    QVTRecord currentPlan() const;

signals:
    void sigSetBtnCreatePlanEnabled(bool enable);
    void sigSetBtnDeletePlanEnabled(bool enable);
    void sigSetBtnDeleteDetailEnabled(bool enable);
    void sigSetBtnBatchWriteDataEnabled(bool enable);
    void sigSetBtnCreateElementEnabled(bool enable);
    void sigCanMoveUp(bool enable);
    void sigCanMoveDown(bool enable);
    void sigCanMoveUpDetail(bool enable);
    void sigCanMoveDownDetail(bool enable);

public slots:
    void slotCreatePlan();
    void slotDeletePlan();
    void slotTrackSetting();
    void slotExportTrackPlanDwg();
    void slotRelateEdo();
    void slotRelateEdoGroup();
    void slotCreateDetail();
    void slotDeleteDetail();
    void slotBatchWriteData();
    void slotModelShow();
    void slotModelSel(int state);
    void slotSelectionChanged();
    void slotResetDetailWgt();
    void slotSyncEndUpdate();
    void slotPrintQR();
    void slotCloseEditor(QWidget *editor);
    // The hash comes by non-const reference, so the slot can change the caller's own copy; a
    // queued connection cannot carry such an argument.
    void slotSelectNodes(QHash<quint64, EdoNode *> &hashNodes);
    void slotCtrlShowModel();
    void slotHideEdo();
    void slotCancedHide();
    void slotTableViewReset();

private:
    void connectCurrentChanged(bool on);
    void attachDateHandler();
    void detachDateHandler();

    // The pointers without an initialiser are indeterminate until assigned, so planGrid() and
    // detailWidget() must not be used before that; modelArea() and craftDelegate() start out null
    // and can be tested.
    QVBoxLayout *verticalLayout;
    QSplitter *splitter;
    QWidget *layoutWidget;
    QHBoxLayout *horizontalLayout;
    ContextMenuTableView *m_tvTrackPlan;
    TrackDetailWgt *m_trackDetail;
    DisplayModelWidget *m_modelArea = nullptr;
    CraftSelectorDelegate *m_delegate = nullptr;

    QVTTable m_craftTable;
    QVTTable m_planTable;
    bool m_modelSel = false;
    QVTRecord m_currentPlan;
    std::unique_ptr<QVTBeforeUpdateFieldEventHandler> m_dateHandler;
    // Kept so that exactly this connection can be cut again; a default-constructed handle stands
    // for no connection.
    QMetaObject::Connection m_currentChanged;
    QMetaObject::Connection m_detailRelay;
};
