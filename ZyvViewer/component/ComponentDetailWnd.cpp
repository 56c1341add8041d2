/*
 * Shows one composite element in its own view and keeps the child list, the highlight and the
 * property panel in step with it. Showing a component sets m_pCurrentNode, from which the
 * selection slot, the panel and the export take their element. Highlights come from the pick
 * command or from the list; both end in highlightChild, which swaps state sets and saves the old
 * ones under the child's id for unhighlightChild to put back. The export groups equal children
 * into a scratch table and writes it through a grid that is never shown.
 */
#include "ComponentDetailWnd.h"

#include <EdoManager.h>
#include <EdoNode.h>
#include <EdoPropertyPanel.h>
#include <KorvanTableViewToExcel.h>
#include <ModelViewer.h>
#include <QVT.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <vgx/CGroupNode.h>
#include <vgx/CVisualNode.h>

// Q_INIT_RESOURCE declares a function of its own and so can't be used inside a namespace; this
// wrapper has to stay at global scope.
static void initComponentQrc()
{
    Q_INIT_RESOURCE(ElementPanel);
}

namespace {

// Looks texts up under the class name as context, from a plain function outside the class.
QString tr2(const char *text)
{
    return QCoreApplication::translate("ComponentDetailWnd", text);
}

// The renderables of a child's visual nodes, in visiting order.
template <typename F>
void forEachRenderable(vgx::CGroupNode *group, F f)
{
    // Goes through direct children only; a visual node inside a nested group is not reached.
    // Saving and restoring state sets both rely on this order being the same on each walk.
    for (int i = 0; i < group->NumChildren(); ++i) {
        auto *visual = dynamic_cast<vgx::CVisualNode *>(group->GetChild(i));
        if (!visual)
            continue;
        for (int r = 0; r < visual->GetRenderableCount(); ++r)
            if (vgx::CRenderable *renderable = visual->GetRenderable(r))
                f(renderable);
    }
}

} // namespace

ComponentDetailWnd::ComponentDetailWnd(QWidget *parent) : QMainWindow(parent)
{
    initComponentQrc();
    buildForm();
    m_pDockWdgtComponent->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_pDockWdgtProp->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // Created without a parent, so the destructor has to delete it.
    m_pChildModel = new QStandardItemModel(0, 1);
    m_pChildModel->setHeaderData(0, Qt::Horizontal, QStringLiteral("构件名称"), Qt::EditRole);
    m_pTableView->setModel(m_pChildModel);
    connect(m_pChildModel, &QStandardItemModel::itemChanged, this, &ComponentDetailWnd::slotCurrentItemChanged);
    connect(m_pTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ComponentDetailWnd::slotSelectionChanged);
    connect(m_pBtnExportExcel, &QPushButton::clicked, this, &ComponentDetailWnd::slotExportExcel);
    // One blue state set serves all highlighted renderables, so changing it later would change
    // each of them.
    m_pHighlightStateSet = vgx::CRefPtr<vgx::CStateSet>(new vgx::CStateSet);
    m_pHighlightStateSet->SetDiffuse(vgx::CColor(0, 0, 255, 255));
    m_pHighlightStateSet->SetAmbient(vgx::CColor(0, 0, 255, 255));
    // The command gets the window as an untyped pointer and reads it back as ChildHighlightTarget.
    // With two base classes that address can differ from the window's own, so the cast here must
    // name that type.
    m_pModelViewer->executeCommand(QStringLiteral("ChildSelect"), static_cast<ChildHighlightTarget *>(this), 0);
}

ComponentDetailWnd::~ComponentDetailWnd()
{
    // The model is cut off from the slots and from the view before it is deleted, so neither is
    // called or left with it during the teardown.
    disconnect(m_pChildModel, nullptr, this, nullptr);
    m_pTableView->setModel(nullptr);
    delete m_pChildModel;
    m_hashHighlightNodes.clear();
    m_hashSavedStateSets.clear();
}

// Builds the widgets only. The constructor calls it before it connects signals or starts the pick
// command, as both need the widgets made here.
void ComponentDetailWnd::buildForm()
{
    // A name given earlier is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ComponentDetailWnd"));
    resize(1047, 700);
    setWindowTitle(tr2("组合构件明细"));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *gridLayout = new QGridLayout(central);
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_pModelViewer = new ModelViewer(central);
    m_pModelViewer->setObjectName(QStringLiteral("m_pModelViewer"));
    m_pModelViewer->setMinimumSize(400, 0);
    gridLayout->addWidget(m_pModelViewer, 0, 0);
    setCentralWidget(central);

    m_pDockWdgtComponent = new QDockWidget(this);
    m_pDockWdgtComponent->setObjectName(QStringLiteral("m_pDockWdgtComponent"));
    m_pDockWdgtComponent->setMinimumSize(200, 140);
    m_pDockWdgtComponent->setWindowTitle(tr2("构件"));
    // Has no parent yet; the dock widget takes it over in setWidget below.
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("dockWidgetContents"));
    auto *gridLayout_2 = new QGridLayout(contents);
    gridLayout_2->setSpacing(6);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    auto *component = new QWidget(contents);
    component->setObjectName(QStringLiteral("m_pComponetWidget"));
    auto *gridLayout_3 = new QGridLayout(component);
    gridLayout_3->setSpacing(6);
    gridLayout_3->setContentsMargins(11, 11, 11, 11);
    auto *verticalLayout = new QVBoxLayout;
    verticalLayout->setSpacing(4);
    m_pTableView = new QTableView(component);
    m_pTableView->setObjectName(QStringLiteral("m_pTableView"));
    m_pTableView->horizontalHeader()->setStretchLastSection(true);
    verticalLayout->addWidget(m_pTableView);
    m_pBtnExportExcel = new QPushButton(tr2("导出Excel"), component);
    m_pBtnExportExcel->setObjectName(QStringLiteral("m_pBtnExportExcel"));
    // Stays off until refreshChildList finds an element with children.
    m_pBtnExportExcel->setEnabled(false);
    verticalLayout->addWidget(m_pBtnExportExcel);
    gridLayout_3->addLayout(verticalLayout, 0, 0);
    gridLayout_2->addWidget(component, 0, 0);
    m_pDockWdgtComponent->setWidget(contents);
    addDockWidget(Qt::LeftDockWidgetArea, m_pDockWdgtComponent);

    m_pDockWdgtProp = new QDockWidget(this);
    m_pDockWdgtProp->setObjectName(QStringLiteral("m_pDockWdgtProp"));
    m_pDockWdgtProp->setWindowTitle(tr2("属性"));
    auto *contents3 = new QWidget;
    contents3->setObjectName(QStringLiteral("dockWidgetContents_3"));
    auto *gridLayout_4 = new QGridLayout(contents3);
    gridLayout_4->setSpacing(0);
    gridLayout_4->setContentsMargins(0, 0, 0, 0);
    m_pEdoPropWidget = new Sim4DModule::EdoPropertyPanel(contents3);
    m_pEdoPropWidget->setObjectName(QStringLiteral("m_pEdoPropWidget"));
    m_pEdoPropWidget->setMinimumSize(200, 0);
    gridLayout_4->addWidget(m_pEdoPropWidget, 0, 0);
    m_pDockWdgtProp->setWidget(contents3);
    addDockWidget(Qt::RightDockWidgetArea, m_pDockWdgtProp);
}

// Null until a component has been shown, so callers must test the result.
Edo *ComponentDetailWnd::currentEdo() const
{
    return m_pCurrentNode ? m_pCurrentNode->getEdo() : nullptr;
}

void ComponentDetailWnd::showComponentById(quint64 id)
{
    // The filter comes first and the children are switched on after it; in the other order the
    // filter for this one id would decide last.
    m_pModelViewer->filterPrimary(QSet<quint64>{id}, true);
    // Its children are elements of the view too: alone means with them.
    EdoManager *manager = EdoManager::instance();
    if (Edo *edo = manager ? manager->getEdo(id) : nullptr) {
        QSet<quint64> children;
        for (int i = 0; i < edo->getChildCount(); ++i)
            if (Edo *child = edo->getChild(i))
                children.insert(child->ID());
        if (!children.isEmpty())
            m_pModelViewer->setEdosVisible(children, true, false);
    }
    // The node is taken over only if the view gives exactly one for the id.
    const ViewerBase::EdoNodeHash nodes = m_pModelViewer->getEdosFromIds({id});
    if (nodes.size() == 1)
        m_pCurrentNode = nodes.begin().value();
}

void ComponentDetailWnd::showComponentByNode(EdoNode *node)
{
    // Runs before the view changes, so the old children get their own state sets back. It also
    // happens when the node is then passed over for being null or having no children.
    clearHighlight();
    if (node && node->getEdo() && node->getEdo()->getChildCount() > 0)
        showComponentById(node->getEdo()->ID());
}

void ComponentDetailWnd::refreshChildList(quint64 id)
{
    // Removing the rows, rather than clearing the model, keeps the column header. An unknown id
    // therefore leaves an empty list under its title.
    m_pChildModel->removeRows(0, m_pChildModel->rowCount());
    EdoManager *manager = EdoManager::instance();
    Edo *edo = manager ? manager->getEdo(id) : nullptr;
    if (!edo)
        return;
    for (int i = 0; i < edo->getChildCount(); ++i) {
        Edo *child = edo->getChild(i);
        if (!child)
            continue;
        // The item is filled before it joins the model, so setting its id and check state raises
        // no itemChanged and no visibility call for each new row.
        auto *item = new QStandardItem(child->name());
        item->setData(QVariant(quint64(child->ID())), kIdRole);
        item->setCheckable(true);
        item->setCheckState(Qt::Checked);
        item->setEditable(false);
        m_pChildModel->appendRow(item);
    }
    m_pBtnExportExcel->setEnabled(edo->getChildCount() > 0);
}

// Puts the blue state set on the child's renderables and records the child as highlighted. Nodes
// that are not groups are refused here, which clearHighlight depends on. The list passes false for
// markRowsToo, the view passes true.
void ComponentDetailWnd::highlightChild(quint64 id, vgx::CRefPtr<vgx::CSceneNode> node, bool markRowsToo)
{
    auto *group = dynamic_cast<vgx::CGroupNode *>(node.get());
    if (!group)
        return;
    // A repeated highlight appends to the same list. With 3 renderables highlighted twice it holds
    // 6 entries: 0 to 2 are the originals, 3 to 5 the blue set. The restore reads from the front
    // and so finds the originals.
    QVector<vgx::CRefPtr<vgx::CStateSet>> &saved = m_hashSavedStateSets[id];
    forEachRenderable(group, [this, &saved](vgx::CRenderable *r) {
        // The old state set must be saved before it is replaced, since the list may hold the last
        // reference to it.
        saved.append(vgx::CRefPtr<vgx::CStateSet>(r->GetStateSet()));
        r->SetStateSet(m_pHighlightStateSet.get());
    });
    m_hashHighlightNodes.insert(id, node);
    if (markRowsToo)
        markRows();
    // The panel is first set to id 0 and gets a child only when exactly one is highlighted; with
    // two or more it stays at 0.
    m_pEdoPropWidget->showEdoById(0, true);
    if (m_hashHighlightNodes.size() == 1) {
        if (Edo *composite = currentEdo()) {
            for (int i = 0; i < composite->getChildCount(); ++i) {
                Edo *child = composite->getChild(i);
                if (child && child->edoID() == id) {
                    m_pEdoPropWidget->showEdo(child, true);
                    break;
                }
            }
        }
    }
}

// The node is taken by value on purpose: clearHighlight passes the entry stored in the hash, and
// that entry is removed below while the node is still in use.
void ComponentDetailWnd::unhighlightChild(quint64 id, vgx::CRefPtr<vgx::CSceneNode> node)
{
    auto *group = dynamic_cast<vgx::CGroupNode *>(node.get());
    if (!group || !m_hashHighlightNodes.contains(id))
        return;
    const QVector<vgx::CRefPtr<vgx::CStateSet>> saved = m_hashSavedStateSets.value(id);
    int i = 0;
    forEachRenderable(group, [&saved, &i](vgx::CRenderable *r) {
        // Renderables are matched to saved sets by position. If the child has gained renderables
        // since, the extra ones keep what they have.
        if (i < saved.size())
            r->SetStateSet(saved.at(i).get());
        ++i;
    });
    m_hashHighlightNodes.remove(id);
}

void ComponentDetailWnd::clearHighlight()
{
    // Each call must remove its entry or the loop would not end. It does, because highlightChild
    // stores only group nodes and unhighlightChild accepts those.
    while (!m_hashHighlightNodes.isEmpty()) {
        const auto first = m_hashHighlightNodes.begin();
        unhighlightChild(first.key(), first.value());
    }
    // Dropped only after the loop, which still reads the saved sets. The next highlight then
    // starts with a fresh list.
    m_hashSavedStateSets.clear();
}

void ComponentDetailWnd::markRows()
{
    const QList<quint64> ids = m_hashHighlightNodes.keys();
    // Selection handling is off while rows are coloured and scrolled, so that nothing done here
    // can come back as a new highlight. It must be connected again on the way out, so don't return
    // early in between.
    disconnect(m_pTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
               &ComponentDetailWnd::slotSelectionChanged);
    for (int row = 0; row < m_pChildModel->rowCount(); ++row) {
        QStandardItem *item = m_pChildModel->item(row);
        const quint64 id = item->data(kIdRole).toULongLong();
        if (!ids.contains(id))
            continue;
        // Only one row turns green and is scrolled to. The keys come from a QHash, so the last one
        // is not necessarily the child picked last.
        if (id == ids.last()) {
            item->setBackground(QColor(0, 255, 0, 255));
            m_pTableView->scrollTo(item->index(), QAbstractItemView::EnsureVisible);
        } else {
            item->setBackground(QColor(255, 255, 255, 255));
        }
    }
    connect(m_pTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ComponentDetailWnd::slotSelectionChanged);
}

void ComponentDetailWnd::slotSetRefreshFlag(bool bNeedRefresh)
{
    m_bNeedRefresh = bNeedRefresh;
    if (m_pCurrentNode) {
        // Kept in a local because showComponentByNode can set m_pCurrentNode anew. The component
        // is shown again whatever the flag's value.
        EdoNode *node = m_pCurrentNode;
        showComponentByNode(node);
        if (node->getEdo())
            refreshChildList(node->getEdo()->edoID());
    }
}

void ComponentDetailWnd::slotRefreshComponentByNode(QHash<quint64, EdoNode *> &hashNodes)
{
    // Only a single element can be shown; an empty or multiple selection leaves the window as it
    // is.
    if (hashNodes.size() != 1)
        return;
    showComponentByNode(hashNodes.begin().value());
    refreshChildList(hashNodes.begin().key());
}

void ComponentDetailWnd::slotRefreshComponentByIds(QSet<quint64> edoIdSet)
{
    // Renews the list alone, not the view, and only while the refresh flag is set.
    if (edoIdSet.size() == 1 && m_bNeedRefresh)
        refreshChildList(*edoIdSet.begin());
}

void ComponentDetailWnd::slotCurrentItemChanged(QStandardItem *item)
{
    if (!item)
        return;
    const quint64 id = item->data(kIdRole).toULongLong();
    // itemChanged comes for any change to a row, such as the background set by markRows, so the
    // check state is read afresh rather than toggled.
    m_pModelViewer->setEdosVisible(QSet<quint64>{id}, item->checkState() == Qt::Checked, false);
}

// Gets the newly selected rows only. For each row the matching child is highlighted and the others
// are released, so after several rows the last one remains.
void ComponentDetailWnd::slotSelectionChanged(const QItemSelection &refIndex)
{
    Edo *composite = currentEdo();
    if (!composite)
        return;
    const int n = composite->getChildCount();
    for (const QModelIndex &index : refIndex.indexes()) {
        const quint64 rowId = index.data(kIdRole).toULongLong();
        // Node child 0 is passed over, and the loop stops at the shorter of the two counts. With 3
        // child elements and 4 child nodes, j takes 1, 2 and 3.
        for (int j = 1; j <= n && j < m_pCurrentNode->NumChildren(); ++j) {
            vgx::CSceneNode *child = m_pCurrentNode->GetChild(j);
            if (!child)
                continue;
            const quint64 objId = child->Tag().GetObjID();
            if (objId == rowId)
                highlightChild(rowId, vgx::CRefPtr<vgx::CSceneNode>(child), false);
            else
                unhighlightChild(objId, vgx::CRefPtr<vgx::CSceneNode>(child));
        }
    }
}

// Makes one record for each group of children equal in name, profile and weight. A null composite
// gives the table with its fields but no records.
QVTTable ComponentDetailWnd::buildPartsTable(const Edo *composite, QVTModel *model)
{
    *model = qvtEngine(QString()).createModel(false, EVLEngine());
    // The fields are declared in design mode, and the mode goes back to normal before records are
    // added.
    model->setMode(qmDesign);
    QVTDatabase db = model->New(QStringLiteral("DB"), QStringLiteral("Tmp"));
    model->add(db);
    QVTTable table = db.tables().New(qtkNormal);
    table.setName(QStringLiteral("Property"));
    const auto field = [&table](int kind, const char *name, int type) {
        QVTFieldSchema f = table.tableSchema().fieldSchemas().add(kind);
        f.setFieldName(QString::fromLatin1(name));
        f.setDataType(type);
    };
    field(qfkPrimaryKey, "ID", qdtUInt64);
    for (const char *name : {"Name", "JMXC", "Count", "SingleWeight", "TotalWeight", "Key"})
        field(qfkData, name, qdtString);
    db.tables().add(table);
    model->setMode(qmNormal);
    if (!composite)
        return table;
    for (int i = 0; i < composite->getChildCount(); ++i) {
        const Edo *child = composite->getChild(i);
        if (!child)
            continue;
        QString name = child->name(), profile;
        // Weight is 1 when no shown property gives one; a text that is not a number makes it 0, as
        // toFloat does.
        float weight = 1.0f;
        const QMap<QString, EdoProperty> &props = child->getProperty();
        for (auto it = props.cbegin(); it != props.cend(); ++it) {
            const EdoProperty &p = it.value();
            // Hidden properties are ignored, so the name then stays the child's own.
            if (!p.shown)
                continue;
            if (p.name == QStringLiteral("名称"))
                name = p.value;
            else if (p.name == QStringLiteral("截面型材"))
                profile = p.value;
            else if (p.name == QStringLiteral("重量[kg]"))
                weight = p.value.toFloat();
        }
        // The weight enters the key with three decimals, so 12.5001 and 12.5004 both read 12.500
        // and fall into one record.
        const QString key = name + profile + QString::number(double(weight), 'f', 3);
        QVTRecord r = table.locate(QStringLiteral("Key"), key);
        int count = 1;
        // A known key raises the stored count. Two children of 12.5 give count 1 and total 12.500
        // first, then count 2 and total 25.000 in the same record.
        if (!r.isNull()) {
            count = r.asString(QStringLiteral("Count")).toInt() + 1;
        } else {
            r = table.newRecord();
            table.append(r);
        }
        r.setAsString(QStringLiteral("Name"), name);
        r.setAsString(QStringLiteral("JMXC"), profile);
        r.setAsString(QStringLiteral("Count"), QString::number(count));
        r.setAsString(QStringLiteral("SingleWeight"), QString::number(double(weight), 'f', 3));
        r.setAsString(QStringLiteral("TotalWeight"), QString::number(double(count * weight), 'f', 3));
        r.setAsString(QStringLiteral("Key"), key);
    }
    return table;
}

// Returns an empty string when the user cancels, which the export takes as a silent stop.
QString ComponentDetailWnd::chooseExportFile()
{
    return QFileDialog::getSaveFileName(this, QStringLiteral("导出"), QStringLiteral("组合图元明细"),
                                        QStringLiteral("Excel file(*.xls)"));
}

void ComponentDetailWnd::inform(const QString &text)
{
    QMessageBox::information(this, QStringLiteral("提示"), text, QStringLiteral("确定"));
}

void ComponentDetailWnd::slotExportExcel()
{
    Edo *composite = currentEdo();
    if (!composite)
        return;
    // Declared before the table and the grid objects, so it is destroyed after them; the table
    // lives inside this model.
    QVTModel model;
    const QVTTable table = buildPartsTable(composite, &model);
    QVTGridDataSource source;
    QVTGridDataSourceModel gridModel;
    QVTTableView grid;
    gridModel.setDataSource(&source);
    source.setGridSettingFileName(QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/ChildEdoProperty.KQZ"));
    source.setViews({table.createView()});
    grid.setModel(&gridModel);
    // Switched on only when the settings, the view and the grid are all in place.
    source.setActive(true);
    const QString file = chooseExportFile();
    if (file.isEmpty())
        return;
    const bool ok = KorvanTableViewToExcel::execute(&grid, file, QStringLiteral("组合图元明细"), false, false, true, false);
    inform(ok ? QStringLiteral("导出成功！") : QStringLiteral("导出失败"));
    grid.setModel(nullptr);
}
