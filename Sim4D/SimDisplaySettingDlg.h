/*
 * Declares a dialog that exposes its state and its widgets through plain accessors. The slots
 * share m_currentSchemeId: the selection slot sets it, and the feature, order and restore slots
 * act on that scheme and add or change no rows when it is 0. After the dialog closes, its caller
 * can still ask isOrderChanged and currentSchemeId.
 */
#pragma once
// Display schemes: the list of schemes, the look of each task state, the
// growth effect of each element type and the simulation order of the
// element types. Every edit goes into the tables at once; the caller runs
// the dialog inside a transaction and rolls it back on Cancel.
#include <QAbstractItemDelegate>
#include <QDialog>
#include <QMap>
#include <QVTRecord.h>

#include <memory>

class ContextMenuTableView;
class IQVTField;
class QAction;
class QComboBox;
class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTabBar;
class QTabWidget;
class QVTAfterUpdateFieldEventHandler;
class QVTDeleteAction;
class QVTMoveDownAction;
class QVTMoveUpAction;
class ToolBar;

namespace Sim4DModule {

class ElementOrderDelegate;
class ScheSettingColorDelegate;
class SettingDataSourceEvent;

class SimDisplaySettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SimDisplaySettingDlg(QWidget *parent = nullptr);
    ~SimDisplaySettingDlg() override;

    bool isOrderChanged() const { return m_orderChanged; }
    quint64 currentSchemeId() const { return m_currentSchemeId; }
    quint64 currentSpecialtyId() const;

    QListWidget *schemeList() const { return m_pSchemeListView; }
    ContextMenuTableView *appearanceGrid() const { return m_tvSetting; }
    ContextMenuTableView *featureGrid() const { return m_tvElemTypeSetting; }
    ContextMenuTableView *elementOrderGrid() const { return m_tvElementOrder; }
    QTabWidget *tabs() const { return tabWidget; }
    QTabBar *specialtyTabs() const { return m_pTabWidget; }
    QPushButton *defaultButton() const { return m_pbtnDefault; }
    // 0 adds, 1 copies and 2 deletes a scheme; other indexes give null.
    QAction *schemeAction(int index) const { return index >= 0 && index < 3 ? m_schemeActions[index] : nullptr; }
    QAction *addOrderAction() const { return m_addOrderAction; }
    // The feature combo of an element-type code, null when none.
    QComboBox *featureCombo(qint64 elementTypeCode) const { return m_featureCombos.value(elementTypeCode); }
    QList<qint64> featureCodes() const { return m_featureCombos.keys(); }

public slots:
    void SlotSchemeAdd();
    void SlotSchemeCopy();
    void SlotSchemeDelete();
    void SlotSchemeSelectionChanged();
    void SlotPlanNameChanged(QListWidgetItem *item);
    void SlotDefaultBtnClicked();
    void SlotDynmFeatureChanged(int index);
    void SlotAddElementOrder();
    void SlotOrderChanged();
    void SlotTabElementOrderChange(int index);
    // The parameters match the delegate's sigCloseEditor signal; the body uses just the editor.
    void SlotCloseEditor(QWidget *editor, bool &canCloseEditor, QAbstractItemDelegate::EndEditHint hint);

private:
    void build();
    void loadSchemeList();
    void initDynmFeatureGrid();
    void initElementOrderTab();
    void updateSchemeActions(const QVTRecord &scheme);
    void refreshDynmFeatureCombos(const QVTRecord &scheme);
    void attachFieldEvents();
    void detachFieldEvents();
    void onFieldUpdated(IQVTField *field, bool flag);
    QListWidgetItem *appendSchemeItem(const QString &name, quint64 id);
    QVTRecord schemeRecord(quint64 id) const;
    // Takes a combo index, not a stored feature: the table holds index + 1, and index 0 means no
    // row.
    void applyFeature(quint64 schemeId, qint64 code, int index);

    // Record id of the scheme being edited, 0 when the list has no current item.
    quint64 m_currentSchemeId = 0;
    // Set by the add, move and delete actions of the order tab and not cleared by this class, so
    // it covers the dialog's whole life.
    bool m_orderChanged = false;
    QAction *m_schemeActions[3] = {nullptr, nullptr, nullptr};
    // Keyed by element_type_id code, not by record id. The combos belong to the feature grid; the
    // map just points to them.
    QMap<qint64, QComboBox *> m_featureCombos;
    // Registered as a raw pointer with the source of m_tvSetting, so it has to be removed there
    // before it is freed.
    std::unique_ptr<SettingDataSourceEvent> m_cellEvent;
    // Its handle is attached to table fields, so detachFieldEvents must run before this object
    // goes.
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_fieldHandler;

    QSplitter *splitter = nullptr;
    QListWidget *m_pSchemeListView = nullptr;
    QTabWidget *tabWidget = nullptr;
    ContextMenuTableView *m_tvSetting = nullptr;
    ContextMenuTableView *m_tvElemTypeSetting = nullptr;
    QTabBar *m_pTabWidget = nullptr;
    ToolBar *m_orderToolBar = nullptr;
    ContextMenuTableView *m_tvElementOrder = nullptr;
    QPushButton *m_pbtnDefault = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    ScheSettingColorDelegate *m_colorDelegate = nullptr;
    ElementOrderDelegate *m_orderDelegate = nullptr;
    QAction *m_addOrderAction = nullptr;
    QVTMoveUpAction *m_orderUp = nullptr;
    QVTMoveDownAction *m_orderDown = nullptr;
    QVTDeleteAction *m_orderDelete = nullptr;
};

} // namespace Sim4DModule
