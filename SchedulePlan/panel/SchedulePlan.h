/*
 * Ties one schedule table to the form around it. Outside code calls the public methods and public
 * slots, user actions have the protected slots, and changes are announced outward through the
 * signals, so other views need no pointer into the grid. The date range, saved filter, fold level
 * and cost source are kept as members and shared by these paths. Form pointers are public and
 * start null, so a caller must not use one before the form has been built.
 */
#pragma once
// The schedule panel of the 4D window: the construction schedule or a
// production plan as a task tree, with its tool bar, the linked-task
// tables and the bills without model elements.
#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QVTFieldEventHandlers.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <memory>

// Lets a record list travel in a QVariant. The macro must stay at global scope and be seen before
// the first use of the type with QVariant, and a second declaration for the same type in one
// translation unit does not compile.
Q_DECLARE_METATYPE(QVTRecordList)

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSplitter;
class QToolBar;
class QToolButton;
class ContextMenuTableView;
class InstantPopupButton;
class XNoModelBillWgt;
class EdoNode;
class ModelRelateDlg;

namespace Sim4DModule {
class ScheduleEventHandler;
class ScheduleFilterDlg;
class ScheduleRelateTaskTableView;
class ScheduleSettingCkrDelegate;
} // namespace Sim4DModule

class SchedulePlan : public QMainWindow
{
    Q_OBJECT
public:
    explicit SchedulePlan(QWidget *parent = nullptr);
    ~SchedulePlan() override;

    // Play hooks of the 4D window.
    void saveTaskFilter();
    void filterTasksAtDate(const QDate &date);
    void restoreTaskFilter();
    void setSimulating(bool playing);
    // Recording and playing share one mode: the flag goes straight to setSimulating, which cannot
    // tell which of the two callers set it.
    void setRecordingMode(bool playing) { setSimulating(playing); }
    void setCostSource(int source);
    // The range last taken from the time line.
    QDate scopeStart() const { return m_scopeStart; }
    // Both range dates start as invalid QDate values, so test isValid() before computing with
    // them.
    QDate scopeEnd() const { return m_scopeEnd; }
    int costSource() const { return m_costSource; }
    void selectTasksOfElements(const QHash<quint64, EdoNode *> &nodes);
    void selectTasksOfNodes(const QHash<quint64, EdoNode *> &nodes) { selectTasksOfElements(nodes); }

    // Element relations of the tasks.
    void loadRelateDialog(QVTRecord task);
    // False (and the engine's message shown) when the write failed.
    bool saveTaskRelations(QVTRecord task);
    void deleteTaskRelations(quint64 taskId);
    void updateRelateSegmentInfo(const QVector<QVTRecord> &tasks);
    ModelRelateDlg *relateDialog() const { return m_relateDlg; }
    QVTRecord shownRelateTask() const { return m_relateTask; }

    void addTask(bool sameLevel);
    void onScheduleFieldUpdated(QVTField field);
    void rollUpTaskDates(const QVTRecord &task);
    void setToolWidgetVisible(QWidget *widget, bool visible);
    void applyCustomFilter();
    Sim4DModule::ScheduleFilterDlg *filterDialog() const { return m_filterDlg; }
    // The filter shown while playing at the date.
    static QString dateFilterText(const QDate &date, const QString &planFilter);

    // Form.
    QAction *m_pacFilter = nullptr;
    QAction *m_pacNoFilter = nullptr;
    QToolBar *m_toolBar = nullptr;
    QWidget *m_toolWidget = nullptr;
    QComboBox *m_pcbScheduleType = nullptr;
    QComboBox *m_pcbProductPlan = nullptr;
    InstantPopupButton *m_btnFoldLevel = nullptr;
    QToolButton *m_import = nullptr;
    QToolButton *m_btnStatistics = nullptr;
    InstantPopupButton *m_btnFilter = nullptr;
    QToolButton *m_btnRelateModel = nullptr;
    QToolButton *m_btnClearRelate = nullptr;
    QCheckBox *m_pckSelectTaskModel = nullptr;
    QCheckBox *m_pckPreSuc = nullptr;
    QCheckBox *m_pckShowNoModelBill = nullptr;
    QSplitter *m_phSplitter = nullptr;
    ContextMenuTableView *m_tvSchedulePlan = nullptr;
    QGroupBox *m_boxPreTask = nullptr;
    QLabel *m_labPre = nullptr;
    Sim4DModule::ScheduleRelateTaskTableView *m_tvPreTask = nullptr;
    QGroupBox *m_boxAfterTAsk = nullptr;
    QLabel *m_labAfter = nullptr;
    Sim4DModule::ScheduleRelateTaskTableView *m_tvAfterTask = nullptr;

    XNoModelBillWgt *noModelBillWidget() const { return m_noModelBill; }
    // Gives null for a widget that has no entry, and value() adds none. The action matters because
    // a widget placed in a QToolBar is shown or hidden through its action, not through the widget
    // itself.
    QAction *toolbarAction(QWidget *widget) const { return m_toolActions.value(widget); }
    int foldLevel() const { return m_foldLevel; }
    QString savedFilter() const { return m_savedFilter; }
    QString gridFilter() const;
    bool scheduleHandlerAttached() const;
    Sim4DModule::ScheduleSettingCkrDelegate *colorDelegate() const { return m_delegate; }

signals:
    // String-based connects match signal names and parameter types as text at run time, so a
    // rename here can still compile and leave such a connection dead.
    void sigRelateChanged(QVTRecordList scheduleRecList);
    void sigPlanDateChanged(QVTRecordList scheduleRecList);
    void sigSelectTaskModel(QHash<quint64, QSet<quint64>> edoList);
    void sigPlanReset();
    void sigScheduleTypeChanged(int ntype);
    void sigCurScheduleChanged(const QVTRecord &recordSchedule);
    void sigNoModelRelateChaned();

public slots:
    void slotTimeLineScope(const QDate &startDate, const QDate &endDate);
    void slotUpdateScheduleType();

protected slots:
    void slotImport();
    void slotEdit();
    void slotRelateModel();
    void slotClearRelate();
    // The answer comes back through the reference, so the connection has to be direct; a queued
    // call cannot carry a non-const reference.
    void slotPreItem(bool &isTop);
    void slotNextItem(bool &isBot);
    void slotFilter(bool checked);
    void slotNoFilter(bool checked);
    void slotFoldLevelIndexChanged(QAction *ac);
    // The int fits QCheckBox::stateChanged, which sends 0 for unchecked and 2 for checked, so
    // compare with Qt::Checked rather than with 1.
    void slotShowPreSucTask(int state);
    void slotLocateTask(quint64 scheduleID);
    void SlotScheduleWorkItemChanged();
    void slotSelectTashModel(int state);
    void slotStatistics();
    void slotAddSameLevelTask();
    void slotAddChildLevelTask();
    void slotRemoveTask();
    void slotAttachSchedule();
    void slotDetachSchedule();
    void slotSaveRelateData();
    void slotRefreshEdoTreeAndModelView();
    void slotCopyRelate();
    // A combo box reports -1 when it is left without a current item, for example after clear(), so
    // the index needs a check before use.
    void slotScheduleTypeChanged(int index);
    void slotProductPlanChanged(int index);
    void onShowNoModleBill(int state);

private:
    void buildForm();
    void moveToolRowIntoToolBar();
    void setGridFilter(const QString &filter);
    void applyFoldLevel();
    void reloadLinkedTables();
    void writeFilterState();
    void onDisplaySchemeChanged(QVTRecord task);
    void applyDateRule(QVTRecord task, const QString &field);
    void showRelateTask(const QVTRecord &task);
    bool stepItem(bool forward);
    QHash<quint64, QSet<quint64>> selectedTaskElements() const;

    // Members die in reverse order, so m_scheduleHandler, declared later, is destroyed while this
    // table still exists; keep that order. Child widgets go later still, in the base destructor,
    // and must not reach for either by then.
    QVTTable m_schedule;
    ModelRelateDlg *m_relateDlg = nullptr;
    QVTRecord m_relateTask;
    QDate m_scopeStart;
    QDate m_scopeEnd;
    // Starts empty, and a saved empty filter looks the same to isEmpty(), so emptiness does not
    // tell whether a filter was saved.
    QString m_savedFilter;
    Sim4DModule::ScheduleFilterDlg *m_filterDlg = nullptr;
    int m_foldLevel = 0;
    XNoModelBillWgt *m_noModelBill = nullptr;
    int m_costSource = 0;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_scheduleHandler;
    Sim4DModule::ScheduleEventHandler *m_eventHandler = nullptr;
    Sim4DModule::ScheduleSettingCkrDelegate *m_delegate = nullptr;
    // Keyed by raw pointer: deleting a widget does not remove its entry.
    QMap<QWidget *, QAction *> m_toolActions;
    bool m_handlerAttached = false;
};
