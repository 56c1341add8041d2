/*
 * Fills and drives a dialog whose grids are views on the project's tables, so edits are written
 * straight to records. The list selection sets m_currentSchemeId, and SlotSchemeSelectionChanged
 * narrows the appearance grid, the order grid and the feature combos to that id; the specialty tab
 * narrows the order grid further. Adding, copying and restoring a scheme work on the same three
 * dependent tables, kConfig, kFeature and kOrder. The constructor creates widgets, views and
 * actions before the first selection, because the slots use them, and the destructor unhooks the
 * event objects.
 */
#include "SimDisplaySettingDlg.h"

#include "ElementOrderDelegate.h"
#include "RowCopies.h"
#include "ScheSettingColorDelegate.h"
#include "SettingDataSourceEvent.h"
#include "Sim4DResources.h"
#include "SimDisplayPlanTypeDlg.h"

#include <ContextMenuTableView.h>
#include <GridCurrentRecord.h>
#include <GridMoveActions.h>
#include <KRVMessages.h>
#include <MirelProject.h>
#include <QVTDeleteAction.h>
#include <QVTEventInterfaces.h>
#include <QVTField.h>
#include <QVTFieldEventHandlers.h>
#include <QVTFilterText.h>
#include <QVTGridDataSource.h>
#include <QVTMoveDownAction.h>
#include <QVTMoveUpAction.h>
#include <QVTRecordList.h>
#include <QVTView.h>
#include <ToolBar.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Sim4DModule {

namespace {

const QString kPlan = QStringLiteral("simulate_display_plan");
const QString kConfig = QStringLiteral("simulate_display_config");
const QString kFeature = QStringLiteral("simulate_dynm_feature");
const QString kOrder = QStringLiteral("element_order");
// schemeFilter and orderFilter spell this column name out in their own text, so a renamed column
// has to be changed there as well.
const QString kPlanId = QStringLiteral("simulate_display_plan_id");
const int kIdRole = Qt::UserRole + 1;

QVTTable table(const QString &name)
{
    return MirelProject::instance()->table(name);
}

QString id(quint64 value)
{
    return QVTFilterText::number(value);
}

QString schemeFilter(quint64 scheme)
{
    return QStringLiteral("simulate_display_plan_id = %1").arg(id(scheme));
}

// Specialty 2 and scheme 7 give "(specialty_id = 2) and (simulate_display_plan_id = 7)". The
// two-string arg call replaces both markers in one pass.
QString orderFilter(quint64 specialty, quint64 scheme)
{
    return QStringLiteral("(specialty_id = %1) and (simulate_display_plan_id = %2)").arg(id(specialty), id(scheme));
}

// The table engine's list form: " [1,2,3]".
template <typename T>
QString listForm(const QSet<T> &values)
{
    // QSet has no fixed order, so sorting gives the same text for the same set: {3,1,2} becomes "
    // [1,2,3]". The leading space separates the list from the "in" before it. An empty set would
    // give " []", which the callers avoid by returning first.
    QList<T> sorted = values.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (const T v : sorted)
        parts << QString::number(v);
    return QStringLiteral(" [") + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The position of a text is data: combo index n is stored as feature n + 1, so index 2 is saved as
// 3. Inserting or reordering entries would change the meaning of features already saved.
const QStringList &featureNames()
{
    static const QStringList names{QStringLiteral("无"),      QStringLiteral("从下到上"), QStringLiteral("从左到右"),
                                   QStringLiteral("从前到后"), QStringLiteral("从上到下"), QStringLiteral("从右到左"),
                                   QStringLiteral("从后到前")};
    return names;
}

} // namespace

SimDisplaySettingDlg::SimDisplaySettingDlg(QWidget *parent)
    : QDialog(parent)
{
    initSim4DResources();
    build();
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // build has already fixed the width at 690, so the panes ask for 230 and 460 pixels.
    splitter->setSizes({width() / 3, 2 * width() / 3});

    // The list is filled before its signals are connected, so loading cannot start a selection
    // refresh that needs views and actions not yet created.
    loadSchemeList();
    connect(m_pSchemeListView, &QListWidget::itemChanged, this, &SimDisplaySettingDlg::SlotPlanNameChanged);
    connect(m_pSchemeListView, &QListWidget::itemSelectionChanged, this, &SimDisplaySettingDlg::SlotSchemeSelectionChanged);

    const QStringList actionTexts{QStringLiteral("添加"), QStringLiteral("复制"), QStringLiteral("删除")};
    for (int i = 0; i < 3; ++i) {
        // These actions form the list's context menu through the ActionsContextMenu policy set in
        // build. updateSchemeActions and schemeAction depend on the positions: 0 adds, 1 copies, 2
        // deletes.
        m_schemeActions[i] = new QAction(actionTexts.at(i), m_pSchemeListView);
        m_pSchemeListView->addAction(m_schemeActions[i]);
    }
    connect(m_schemeActions[0], &QAction::triggered, this, &SimDisplaySettingDlg::SlotSchemeAdd);
    connect(m_schemeActions[1], &QAction::triggered, this, &SimDisplaySettingDlg::SlotSchemeCopy);
    connect(m_schemeActions[2], &QAction::triggered, this, &SimDisplaySettingDlg::SlotSchemeDelete);

    m_tvSetting->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/Sim4dModelStyleSet.KQZ"));
    m_colorDelegate = new ScheSettingColorDelegate(m_tvSetting);
    m_tvSetting->setItemDelegate(m_colorDelegate);
    m_cellEvent = std::make_unique<SettingDataSourceEvent>();
    // The source gets a raw pointer to an object that m_cellEvent owns, so the destructor has to
    // take it out of both lists again.
    m_tvSetting->gridSource()->queryCellValueEventList().append(m_cellEvent.get());
    m_tvSetting->gridSource()->queryEditHideEventList().append(m_cellEvent.get());
    QVTView configView = table(kConfig).createView();
    configView.sort(QStringLiteral("order_no"));
    m_tvSetting->setViews({configView});

    auto *expandAll = new QAction(QStringLiteral("展开全部"), m_tvElemTypeSetting);
    auto *collapseAll = new QAction(QStringLiteral("折叠全部"), m_tvElemTypeSetting);
    m_tvElemTypeSetting->addMenuAction(expandAll);
    m_tvElemTypeSetting->addMenuAction(collapseAll);
    connect(expandAll, &QAction::triggered, m_tvElemTypeSetting, [this] { m_tvElemTypeSetting->expandAll(); });
    connect(collapseAll, &QAction::triggered, m_tvElemTypeSetting, [this] { m_tvElemTypeSetting->collapseAll(); });
    initDynmFeatureGrid();

    connect(m_pbtnDefault, &QPushButton::clicked, this, &SimDisplaySettingDlg::SlotDefaultBtnClicked);
    initElementOrderTab();

    // Selecting a row runs SlotSchemeSelectionChanged, which touches both filtered grids, the
    // combos and the order action, so it must follow the set-up above.
    m_pSchemeListView->setCurrentRow(0);
    m_fieldHandler = std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &SimDisplaySettingDlg::onFieldUpdated);
    attachFieldEvents();
    // With an empty list setCurrentRow selects nothing and no signal arrives, so this direct call
    // is what empties the grids and disables the actions.
    SlotSchemeSelectionChanged();
}

// The grids are child widgets, deleted by the QWidget base after this class's own members are
// gone, and the tables are reached through the project. Both would keep pointers to freed handlers
// unless they are detached here, while the unique_ptr members still hold them.
SimDisplaySettingDlg::~SimDisplaySettingDlg()
{
    detachFieldEvents();
    if (m_cellEvent) {
        m_tvSetting->gridSource()->queryCellValueEventList().remove(m_cellEvent.get());
        m_tvSetting->gridSource()->queryEditHideEventList().remove(m_cellEvent.get());
    }
}

// Widgets created without a parent are adopted by the layout, splitter or tab widget they are
// added to, and so are deleted with the dialog. Views, data and menu actions are added later by
// the constructor.
void SimDisplaySettingDlg::build()
{
    setObjectName(QStringLiteral("SimDisplaySettingDlg"));
    setWindowTitle(QStringLiteral("显示设置"));
    setFixedSize(690, 530);
    auto *top = new QGridLayout(this);
    top->setObjectName(QStringLiteral("gridLayout"));

    splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(15);
    splitter->setChildrenCollapsible(false);
    top->addWidget(splitter, 0, 0);

    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("verticalLayoutWidget"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setObjectName(QStringLiteral("leftLayout"));
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("显示方案"));
    label->setObjectName(QStringLiteral("label"));
    leftLayout->addWidget(label);
    m_pSchemeListView = new QListWidget;
    m_pSchemeListView->setObjectName(QStringLiteral("m_pSchemeListView"));
    m_pSchemeListView->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_pSchemeListView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    leftLayout->addWidget(m_pSchemeListView);
    splitter->addWidget(left);

    auto *right = new QWidget;
    right->setObjectName(QStringLiteral("layoutWidget"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    rightLayout->setContentsMargins(0, 0, 0, 0);
    tabWidget = new QTabWidget;
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    rightLayout->addWidget(tabWidget);
    splitter->addWidget(right);

    auto *appearance = new QWidget;
    appearance->setObjectName(QStringLiteral("m_tabAppearanceEffect"));
    auto *appearanceLayout = new QGridLayout(appearance);
    appearanceLayout->setObjectName(QStringLiteral("gridLayout_2"));
    auto *label2 = new QLabel(QStringLiteral("外观设置："));
    label2->setObjectName(QStringLiteral("label_2"));
    appearanceLayout->addWidget(label2, 0, 0);
    m_tvSetting = new ContextMenuTableView;
    m_tvSetting->setObjectName(QStringLiteral("m_tvSetting"));
    m_tvSetting->setFixedHeight(130);
    appearanceLayout->addWidget(m_tvSetting, 1, 0);
    auto *label3 = new QLabel(QStringLiteral("动态效果设置："));
    label3->setObjectName(QStringLiteral("label_3"));
    appearanceLayout->addWidget(label3, 2, 0);
    m_tvElemTypeSetting = new ContextMenuTableView;
    m_tvElemTypeSetting->setObjectName(QStringLiteral("m_tvElemTypeSetting"));
    appearanceLayout->addWidget(m_tvElemTypeSetting, 3, 0);
    tabWidget->addTab(appearance, QStringLiteral("外观及效果"));

    auto *order = new QWidget;
    order->setObjectName(QStringLiteral("m_tabSimOrder"));
    auto *orderLayout = new QGridLayout(order);
    orderLayout->setObjectName(QStringLiteral("gridLayout_3"));
    orderLayout->setSpacing(0);
    m_pTabWidget = new QTabBar;
    m_pTabWidget->setObjectName(QStringLiteral("m_pTabWidget"));
    orderLayout->addWidget(m_pTabWidget, 0, 0);
    m_orderToolBar = new ToolBar(order);
    m_orderToolBar->setObjectName(QStringLiteral("m_orderToolBar"));
    m_orderToolBar->setFixedHeight(32);
    orderLayout->addWidget(m_orderToolBar, 1, 0);
    m_tvElementOrder = new ContextMenuTableView;
    m_tvElementOrder->setObjectName(QStringLiteral("m_tvElementOrder"));
    orderLayout->addWidget(m_tvElementOrder, 2, 0);
    tabWidget->addTab(order, QStringLiteral("构件模拟顺序"));
    tabWidget->setCurrentIndex(0);

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    m_pbtnDefault = new QPushButton(QStringLiteral("恢复默认设置"));
    m_pbtnDefault->setObjectName(QStringLiteral("m_pbtnDefault"));
    bottom->addWidget(m_pbtnDefault);
    bottom->addStretch();
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    bottom->addWidget(buttonBox);
    rightLayout->addLayout(bottom);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SimDisplaySettingDlg::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SimDisplaySettingDlg::reject);
}

// The scheme must already be in the plan table, because its is_user field decides whether the item
// can be renamed. Callers that create a scheme therefore append its record first.
QListWidgetItem *SimDisplaySettingDlg::appendSchemeItem(const QString &name, quint64 schemeId)
{
    // Filled before it joins the list, so that no itemChanged follows.
    auto *item = new QListWidgetItem(name);
    item->setData(kIdRole, schemeId);
    const QVTRecord scheme = schemeRecord(schemeId);
    if (scheme.asBoolean(QStringLiteral("is_user")))
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_pSchemeListView->addItem(item);
    return item;
}

void SimDisplaySettingDlg::loadSchemeList()
{
    // A sorted view: the list follows order_no without reordering the table.
    QVTView plans = table(kPlan).createView();
    plans.sort(QStringLiteral("order_no"));
    for (int i = 0; i < plans.recordCount(); ++i) {
        const QVTRecord row = plans.records(i);
        appendSchemeItem(row.asString(QStringLiteral("name")), row.id64());
    }
}

// Gives a null record when the plan table is missing or the id is 0, so the slots can cover both
// cases with one isNull test.
QVTRecord SimDisplaySettingDlg::schemeRecord(quint64 schemeId) const
{
    const QVTTable plans = table(kPlan);
    return plans.isNull() || schemeId == 0 ? QVTRecord() : plans.findByID64(schemeId);
}

quint64 SimDisplaySettingDlg::currentSpecialtyId() const
{
    const int index = m_pTabWidget->currentIndex();
    return index < 0 ? 0 : m_pTabWidget->tabData(index).toULongLong();
}

// Builds a tree of specialties and element types, limited to types that occur in
// floor_element_type and their parents, with an effect combo per type row. An early return leaves
// the grid without views and m_featureCombos empty, so refreshDynmFeatureCombos then has nothing
// to set.
void SimDisplaySettingDlg::initDynmFeatureGrid()
{
    const QVTTable floorTypes = table(QStringLiteral("floor_element_type"));
    QSet<qint64> codes;
    for (int i = 0; !floorTypes.isNull() && i < floorTypes.recordCount(); ++i)
        codes.insert(floorTypes.records(i).asInt64(QStringLiteral("element_type_id")));
    if (codes.isEmpty())
        return;
    const QVTTable types = table(QStringLiteral("element_type"));
    if (types.isNull())
        return;
    const QVTRecordList rows = types.createRecordList(QStringLiteral("element_type_id in") + listForm(codes));
    if (rows.isEmpty())
        return;
    // Two kinds of key are in play: codes holds element_type_id values, while these sets hold
    // record ids for the "id in" filters. The parent id is added so that a child type has its
    // parent row in the view even when floor_element_type does not list the parent.
    QSet<quint64> typeIds;
    QSet<quint64> specialtyIds;
    for (const QVTRecord &row : rows) {
        typeIds.insert(row.id64());
        if (!row.dataIsNull(QStringLiteral("parent_id")))
            typeIds.insert(row.asUInt64(QStringLiteral("parent_id")));
        specialtyIds.insert(row.asUInt64(QStringLiteral("specialty_id")));
    }
    if (typeIds.isEmpty() || specialtyIds.isEmpty())
        return;
    m_tvElemTypeSetting->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/Sim4dElemTypeEffectFeature.KQZ"));
    QVTView specialties = table(QStringLiteral("specialty")).createView(QStringLiteral("id in") + listForm(specialtyIds));
    QVTView typeView = types.createView(QStringLiteral("id in") + listForm(typeIds));
    m_tvElemTypeSetting->setViews({specialties, typeView});
    m_tvElemTypeSetting->gridSource()->refresh();

    // One style sheet on the grid for every feature combo: a sheet of its
    // own on each of some hundred combos costs a style per combo.
    m_tvElemTypeSetting->setStyleSheet(QStringLiteral("QComboBox#cbFeature {border: 0px;background: transparent;}"));
    const int featureColumn = 2;
    for (int i = 0; i < typeView.recordCount(); ++i) {
        const QVTRecord row = typeView.records(i);
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("cbFeature"));
        combo->addItems(featureNames());
        const qint64 code = row.asInt64(QStringLiteral("element_type_id"));
        combo->setProperty("id", code);
        // A row without a valid cell still gets its combo in the map; parenting it to the grid
        // keeps it owned, as setIndexWidget does for the others.
        const QModelIndex cell = m_tvElemTypeSetting->treeIndex(row, featureColumn);
        if (cell.isValid())
            m_tvElemTypeSetting->setIndexWidget(cell, combo);
        else
            combo->setParent(m_tvElemTypeSetting);
        m_featureCombos.insert(code, combo);
        // Connected after addItems, because filling an empty combo moves its index from -1 to 0,
        // which would otherwise be taken for an edit.
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &SimDisplaySettingDlg::SlotDynmFeatureChanged);
    }
}

void SimDisplaySettingDlg::initElementOrderTab()
{
    const QVTTable specialties = table(QStringLiteral("specialty"));
    if (!specialties.isNull()) {
        const QVTRecordList rows = specialties.createRecordList(QStringLiteral("id<6"));
        for (const QVTRecord &row : rows) {
            const int tab = m_pTabWidget->addTab(row.asString(QStringLiteral("name")));
            m_pTabWidget->setTabData(tab, row.id64());
        }
    }
    // Connected after the tabs are added: the first tab becomes current at once and emits
    // currentChanged, while the slot needs the view that is set just below.
    connect(m_pTabWidget, &QTabBar::currentChanged, this, &SimDisplaySettingDlg::SlotTabElementOrderChange);

    m_tvElementOrder->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/ElementOrder.KQZ"));
    m_tvElementOrder->setViews({table(kOrder).createView()});
    m_orderDelegate = new ElementOrderDelegate(this);
    m_tvElementOrder->setItemDelegate(m_orderDelegate);
    connect(m_orderDelegate, &ElementOrderDelegate::sigCloseEditor, this, &SimDisplaySettingDlg::SlotCloseEditor);

    QVTDataSource *source = m_tvElementOrder->dataSource();
    m_addOrderAction = new QAction(QStringLiteral("添加"), m_orderToolBar);
    m_orderUp = GlobalUtils::createMoveUpAction(m_tvElementOrder);
    m_orderDown = GlobalUtils::createMoveDownAction(m_tvElementOrder);
    m_orderDelete = new QVTDeleteAction(sim4dIcon(QStringLiteral(":/Res/Pic/Delete.png")), QStringLiteral("删除"), m_orderToolBar);
    // The casts to the common base let three action types share one list. Besides its own work on
    // the data source, each action raises m_orderChanged when triggered.
    for (QVTDataSourceAction *action : {static_cast<QVTDataSourceAction *>(m_orderUp),
                                        static_cast<QVTDataSourceAction *>(m_orderDown),
                                        static_cast<QVTDataSourceAction *>(m_orderDelete)}) {
        action->setDataSource(source);
        action->setOrderFieldName(QStringLiteral("order_no"));
        connect(action, &QAction::triggered, this, &SimDisplaySettingDlg::SlotOrderChanged);
    }
    m_orderDelete->setEnabled(false);
    m_orderToolBar->addAction(m_addOrderAction);
    m_orderToolBar->addAction(m_orderUp);
    m_orderToolBar->addAction(m_orderDown);
    m_orderToolBar->addAction(m_orderDelete);
    connect(m_addOrderAction, &QAction::triggered, this, &SimDisplaySettingDlg::SlotAddElementOrder);
    if (m_pTabWidget->count() > 0)
        m_pTabWidget->setCurrentIndex(0);
}

// Deleting needs a scheme flagged is_user, and that field is read only after the null test. The
// add action at index 0 is left alone, so a scheme can be created with none selected.
void SimDisplaySettingDlg::updateSchemeActions(const QVTRecord &scheme)
{
    m_schemeActions[1]->setEnabled(!scheme.isNull());
    m_schemeActions[2]->setEnabled(!scheme.isNull() && scheme.asBoolean(QStringLiteral("is_user")));
    // Restoring and ordering act on a scheme: none without one.
    m_pbtnDefault->setEnabled(!scheme.isNull());
    m_addOrderAction->setEnabled(!scheme.isNull());
}

// The scheme's rows are read once into a map from type code to feature, which then serves all
// combos without a query for each.
void SimDisplaySettingDlg::refreshDynmFeatureCombos(const QVTRecord &scheme)
{
    QHash<qint64, int> features;
    const QVTRecordList rows = table(kFeature).createRecordList(schemeFilter(scheme.id64()));
    for (const QVTRecord &row : rows)
        features.insert(row.asInt64(QStringLiteral("element_type_id")), row.asInteger(QStringLiteral("feature")));
    for (auto it = m_featureCombos.cbegin(); it != m_featureCombos.cend(); ++it) {
        QComboBox *combo = it.value();
        // Loading must not look like an edit: unblocked, setCurrentIndex would run
        // SlotDynmFeatureChanged and write to the table.
        const QSignalBlocker blocker(combo);
        const auto found = features.constFind(it.key());
        // Stored values are one above the combo index, so feature 4 selects index 3. A missing row
        // gives 0, and a value outside the list, such as 9 giving 8 with seven entries, also falls
        // back to 0.
        const int index = found == features.cend() ? 0 : found.value() - 1;
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
    }
}

// Brings the scheme-dependent controls in line with the current list item. It is also called
// directly where no selection signal can be counted on, such as after restoring defaults.
void SimDisplaySettingDlg::SlotSchemeSelectionChanged()
{
    // Cleared first so that the branch without an item leaves no old id behind for the slots that
    // edit the current scheme, which refuse to work on 0.
    m_currentSchemeId = 0;
    QListWidgetItem *item = m_pSchemeListView->currentItem();
    if (!item) {
        updateSchemeActions(QVTRecord());
        m_tvSetting->viewAt(0).setFilter(QStringLiteral("false"));
        m_tvElementOrder->viewAt(0).setFilter(QStringLiteral("false"));
        return;
    }
    m_currentSchemeId = item->data(kIdRole).toULongLong();
    const QVTRecord scheme = schemeRecord(m_currentSchemeId);
    updateSchemeActions(scheme);
    if (!scheme.isNull())
        refreshDynmFeatureCombos(scheme);
    m_tvSetting->viewAt(0).setFilter(schemeFilter(m_currentSchemeId));
    m_tvSetting->gridSource()->refresh();
    SlotTabElementOrderChange(m_pTabWidget->currentIndex());
}

// Serves tab changes and scheme changes alike, so the filter is rebuilt from both ids each time.
// An index of -1, from a tab bar without tabs, filters on specialty 0.
void SimDisplaySettingDlg::SlotTabElementOrderChange(int index)
{
    const quint64 specialty = index < 0 ? 0 : m_pTabWidget->tabData(index).toULongLong();
    m_tvElementOrder->viewAt(0).setFilter(orderFilter(specialty, m_currentSchemeId));
    m_tvElementOrder->sortViews(QStringLiteral("order_no"));
    m_tvElementOrder->gridSource()->refresh();
}

// Cancel returns before anything is written. The plan record is appended before its dependent
// rows, which are copied by plan type and tied to the new id. The name cannot be blank here,
// because the type dialog does not accept one.
void SimDisplaySettingDlg::SlotSchemeAdd()
{
    SimDisplayPlanTypeDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QVTTable plans = table(kPlan);
    QVTRecord row = plans.newRecord();
    row.setAsString(QStringLiteral("name"), dialog.planName());
    row.setAsInteger(QStringLiteral("plan_type"), dialog.planType());
    row.setAsBoolean(QStringLiteral("is_user"), true);
    row.setAsInteger(QStringLiteral("order_no"), nextOrderNo(plans));
    plans.append(row);
    for (const QString &name : {kConfig, kFeature, kOrder})
        copyDefaultRows(table(name), dialog.planType(), row.id64());
    QListWidgetItem *item = appendSchemeItem(dialog.planName(), row.id64());
    m_pSchemeListView->setCurrentItem(item);
}

// Duplicates the plan record and its rows in the three dependent tables under a new id. The copy
// gets is_user even when its source lacks it, so a fixed scheme can be the start of an editable
// one.
void SimDisplaySettingDlg::SlotSchemeCopy()
{
    QListWidgetItem *item = m_pSchemeListView->currentItem();
    const QVTRecord source = item ? schemeRecord(item->data(kIdRole).toULongLong()) : QVTRecord();
    if (source.isNull())
        return;
    QVTTable plans = table(kPlan);
    QVTRecord row = plans.newRecord();
    row.setAsString(QStringLiteral("name"), source.asString(QStringLiteral("name")));
    row.setAsInteger(QStringLiteral("plan_type"), source.asInteger(QStringLiteral("plan_type")));
    row.setAsBoolean(QStringLiteral("is_user"), true);
    row.setAsInteger(QStringLiteral("order_no"), source.asInteger(QStringLiteral("max_order_no")) + 1);
    plans.append(row);
    for (const QString &name : {kConfig, kFeature, kOrder})
        copyRowsByKey(table(name), kPlanId, source.id64(), row.id64());
    QListWidgetItem *copy = appendSchemeItem(source.asString(QStringLiteral("name")), row.id64());
    m_pSchemeListView->setCurrentItem(copy);
    // Source and copy have the same name at this point, so the editor opens at once for a new one.
    // It can open because appendSchemeItem found is_user set and made the item editable.
    m_pSchemeListView->editItem(copy);
}

// Refuses schemes without is_user and schemes that a schedule row still refers to. The is_user
// test repeats what the disabled action prevents, since this public slot can also be called
// directly.
void SimDisplaySettingDlg::SlotSchemeDelete()
{
    QListWidgetItem *item = m_pSchemeListView->currentItem();
    if (!item)
        return;
    const QVTRecord scheme = schemeRecord(item->data(kIdRole).toULongLong());
    if (scheme.isNull()) {
        m_pSchemeListView->setCurrentRow(0);
        return;
    }
    if (!scheme.asBoolean(QStringLiteral("is_user")))
        return;
    const QVTTable tasks = table(QStringLiteral("schedule"));
    if (!tasks.isNull() && !tasks.locateEx(schemeFilter(scheme.id64())).isNull()) {
        showPrompt(QStringLiteral("当前显示方案已被进度关联，无法删除！"), true, this);
        return;
    }
    // The schema removes the scheme's rows of the other tables with it.
    table(kPlan).remove(scheme);
    // The selection moves off the item before it is deleted. For the first row this changes
    // nothing and Qt picks another current item during the delete, so the slot is then called
    // directly to bring m_currentSchemeId up to date.
    m_pSchemeListView->setCurrentRow(0);
    delete item;
    SlotSchemeSelectionChanged();
}

// itemChanged reports changes other than the text too; the comparison with the stored name filters
// those out. Spaces at the ends are dropped before comparing and saving.
void SimDisplaySettingDlg::SlotPlanNameChanged(QListWidgetItem *item)
{
    QVTRecord scheme = item ? schemeRecord(item->data(kIdRole).toULongLong()) : QVTRecord();
    if (scheme.isNull())
        return;
    const QString stored = scheme.asString(QStringLiteral("name"));
    const QString text = item->text().trimmed();
    if (text == stored)
        return;
    if (text.isEmpty()) {
        // Putting the old name back would emit itemChanged again. Blocking the list widget stops
        // that, while the model underneath still tells the view to repaint.
        const QSignalBlocker blocker(m_pSchemeListView);
        item->setText(stored);
        return;
    }
    scheme.setAsString(QStringLiteral("name"), text);
}

void SimDisplaySettingDlg::SlotDefaultBtnClicked()
{
    const QVTRecord scheme = schemeRecord(m_currentSchemeId);
    if (scheme.isNull())
        return;
    if (confirmDlg(QStringLiteral("确定恢复默认设置吗？"), false, this) == QMessageBox::No)
        return;
    // The field events are off during the bulk change so that it does not run onFieldUpdated row
    // by row. A null table is skipped with continue, not return, so the matching attach below is
    // still reached.
    detachFieldEvents();
    const int planType = scheme.asInteger(QStringLiteral("plan_type"));
    for (const QString &name : {kConfig, kFeature, kOrder}) {
        QVTTable t = table(name);
        if (t.isNull())
            continue;
        t.model().batchRemoveRecord(t.createRecordList(schemeFilter(m_currentSchemeId)));
        copyDefaultRows(t, planType, m_currentSchemeId);
    }
    attachFieldEvents();
    SlotSchemeSelectionChanged();
}

// Index 0 is stored as the absence of a row: it removes an existing one and adds none. Other
// indexes update the first matching row or append a new one with feature set to index + 1, so
// index 2 writes 3.
void SimDisplaySettingDlg::applyFeature(quint64 schemeId, qint64 code, int index)
{
    QVTTable features = table(kFeature);
    const QVTRecordList rows = features.createRecordList(
        QStringLiteral("(%1=%2) and (%3=%4)").arg(kPlanId, id(schemeId), QStringLiteral("element_type_id"), QString::number(code)));
    if (!rows.isEmpty()) {
        QVTRecord row = rows.at(0);
        if (index == 0)
            features.remove(row);
        else
            row.setAsInteger(QStringLiteral("feature"), index + 1);
        return;
    }
    if (index == 0)
        return;
    QVTRecord row = features.newRecord();
    row.setAsUInt64(kPlanId, schemeId);
    row.setAsInt64(QStringLiteral("element_type_id"), code);
    row.setAsInteger(QStringLiteral("feature"), index + 1);
    features.append(row);
}

void SimDisplaySettingDlg::SlotDynmFeatureChanged(int index)
{
    if (m_currentSchemeId == 0 || schemeRecord(m_currentSchemeId).isNull())
        return;
    // One slot serves all combos, so the sender tells which type was changed, through the "id"
    // property set at creation. In a plain direct call sender() is null and nothing is written.
    const QObject *combo = sender();
    if (!combo)
        return;
    applyFeature(m_currentSchemeId, combo->property("id").toLongLong(), index);
}

void SimDisplaySettingDlg::SlotAddElementOrder()
{
    m_orderChanged = true;
    if (m_currentSchemeId == 0 || schemeRecord(m_currentSchemeId).isNull())
        return;
    const quint64 specialty = currentSpecialtyId();
    // The first free candidate is a start value for the new row, and its second member is the
    // record id of the element type. With no candidate left, no row is added.
    const auto free = ElementOrderDelegate::candidates(specialty, m_currentSchemeId, QString());
    if (free.isEmpty())
        return;
    const QVTRecord type = table(QStringLiteral("element_type")).findByID64(free.first().second);
    QVTTable orders = table(kOrder);
    QVTRecord row = orders.newRecord();
    row.setAsUInt64(kPlanId, m_currentSchemeId);
    row.setAsUInt64(QStringLiteral("specialty_id"), type.asUInt64(QStringLiteral("specialty_id")));
    row.setAsString(QStringLiteral("element_type_name"), type.asString(QStringLiteral("name")));
    orders.append(row);
    // Set after the append, since max_order_no is read from the row itself; a maximum of 4 gives
    // 5.
    row.setAsInteger(QStringLiteral("order_no"), row.asInteger(QStringLiteral("max_order_no")) + 1);
    // The new row is current: its type is then chosen in its combo.
    m_tvElementOrder->gridSource()->refresh();
    m_tvElementOrder->setCurrentRecord(row);
}

void SimDisplaySettingDlg::SlotOrderChanged()
{
    m_orderChanged = true;
}

// Writes the text chosen in the closing editor to the grid's current row. Editors other than a
// combo and combos without a selection are ignored, and an unchanged name is not written again.
void SimDisplaySettingDlg::SlotCloseEditor(QWidget *editor, bool &, QAbstractItemDelegate::EndEditHint)
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    QVTRecord row = gridCurrentRecord(m_tvElementOrder);
    if (row.isNull())
        return;
    if (row.asString(QStringLiteral("element_type_name")) != combo->currentText())
        row.setAsString(QStringLiteral("element_type_name"), combo->currentText());
}

// Must stay in step with detachFieldEvents: a field added here and not there would keep a handle
// to this dialog after it is gone.
void SimDisplaySettingDlg::attachFieldEvents()
{
    const QVTAfterUpdateFieldEvent handle = m_fieldHandler->handle();
    attachAfterUpdateFieldEvent(table(kConfig), QStringLiteral("color_type"), handle, true, true);
    attachAfterUpdateFieldEvent(table(kConfig), QStringLiteral("solid_color"), handle, true, true);
    attachAfterUpdateFieldEvent(table(kFeature), QStringLiteral("feature"), handle, true, true);
}

void SimDisplaySettingDlg::detachFieldEvents()
{
    if (!m_fieldHandler)
        return;
    const QVTAfterUpdateFieldEvent handle = m_fieldHandler->handle();
    detachAfterUpdateFieldEvent(table(kConfig), QStringLiteral("color_type"), handle, true);
    detachAfterUpdateFieldEvent(table(kConfig), QStringLiteral("solid_color"), handle, true);
    detachAfterUpdateFieldEvent(table(kFeature), QStringLiteral("feature"), handle, true);
}

// One handler serves fields of two tables, so the table name picks the branch.
void SimDisplaySettingDlg::onFieldUpdated(IQVTField *intf, bool)
{
    if (!intf)
        return;
    const QVTField field = intf->field();
    QVTRecord record = intf->record();
    const QString tableName = record.table().name();
    if (tableName == kConfig) {
        // The hiding and read-only rules follow the new colour kind.
        m_tvSetting->gridSource()->refresh();
        m_tvSetting->viewport()->update();
    } else if (tableName == kFeature && field.name() == QLatin1String("feature") && record.dataIsNull(field.name())) {
        // An emptied feature becomes 1, which the combos show as index 0. Should this write raise
        // the event again, the null test fails by then and the handler ends.
        record.setAsInteger(field.name(), 1);
    }
}

} // namespace Sim4DModule
