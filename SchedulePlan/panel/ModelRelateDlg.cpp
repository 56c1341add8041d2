/*
 * Lets the user tie model elements to the current task. The trees on the left filter what the
 * viewer in the middle shows, and elements selected there are added to or taken out of m_sets,
 * whose current relations fill the tree on the right. Filter changes lead to slotCtrlShowModel,
 * which works out the display again from the check states of the trees. The dialog leaves storing
 * and stepping between tasks to its owner through signals such as sigSave, sigOk and sigNextItem.
 * The constructor needs buildForm before initUi, because the latter connects the widgets the
 * former creates.
 */
#include "ModelRelateDlg.h"

#include "RepeatRelateModelDlg.h"
#include "SchedulePanelResources.h"
#include "SystemTreeWidget.h"

#include <Edo.h>
#include <EdoManager.h>
#include <EdoNode.h>
#include <EdoTreeView.h>
#include <ElementTypeTreeWidget.h>
#include <MessageBoxes.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <SelectionSet.h>
#include <SimModelViewer.h>
#include <TreeWidget.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVTField.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <algorithm>

namespace {

// Without a loaded project this is a null table. The tree builders test for that, so their trees
// simply stay empty.
QVTTable projectTable(const QString &name)
{
    MirelProject *project = MirelProject::instance();
    return project && project->isLoaded() ? project->table(name) : QVTTable();
}

TreeNodeData treeNode(quint64 id, const QString &text, int order)
{
    TreeNodeData n;
    n.id = qint64(id);
    n.text = text;
    n.order = order;
    return n;
}

QToolButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    return b;
}

// Adds the group's segments first, then its subgroups by recursion. The caller must have put the
// group itself into seen; the set is shared by the whole build, so a group appears in the tree at
// most once.
void addSegmentGroupChildren(const QVTRecord &group, TreeNodeData &node, QSet<quint64> &seen)
{
    for (const QVTRecord &s : group.detailRecords(QStringLiteral("segment"), QStringLiteral("~segment_group_id")))
        node.children.append(treeNode(s.id64(), s.asString(QStringLiteral("name")), s.asInteger(QStringLiteral("order_no"))));
    for (const QVTRecord &g : group.detailRecords(QStringLiteral("segment_group"), QStringLiteral("~parent_id"))) {
        if (seen.contains(g.id64()))
            continue; // a loop in the group tree
        seen.insert(g.id64());
        TreeNodeData child = treeNode(g.id64(), g.asString(QStringLiteral("name")), g.asInteger(QStringLiteral("order_no")));
        addSegmentGroupChildren(g, child, seen);
        node.children.append(child);
    }
}

QSet<quint64> checkedLeaves(const TreeWidget *tree)
{
    QSet<quint64> ids;
    tree->collectLeafIds(ids, 1);
    return ids;
}

} // namespace

ModelRelateDlg::ModelRelateDlg(QWidget *parent, bool withSites)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint), m_withSites(withSites)
{
    initSchedulePanelResources();
    buildForm();
    initUi();
    // Move, rotate and scale start disabled because slotSelectNodes switches them on for a fitting
    // selection; hiding and unhiding are available from the start.
    struct ActionEntry { QAction **member; const char *text; void (ModelRelateDlg::*slot)(); bool enabled; };
    const ActionEntry actions[] = {{&m_actMove, "移动", &ModelRelateDlg::slotModelMove, false},
                                   {&m_actRotate, "旋转", &ModelRelateDlg::slotModelRotate, false},
                                   {&m_actScale, "缩放", &ModelRelateDlg::slotModelScale, false},
                                   {&m_actHide, "隐藏图元", &ModelRelateDlg::slotHideEdo, true},
                                   {&m_actUnhide, "取消隐藏", &ModelRelateDlg::slotCancedHide, true}};
    for (const ActionEntry &a : actions) {
        *a.member = new QAction(tr(a.text), this);
        (*a.member)->setEnabled(a.enabled);
        connect(*a.member, &QAction::triggered, this, a.slot);
        m_modelViewer->addAction(*a.member);
    }
    // Stays hidden until the owner calls setCopyRelateVisible(true).
    m_copyRelate->hide();
}

// Deleting the viewer here lets its destructor run while the members and slots of this dialog
// still exist; QWidget's own destructor would delete it only after they are gone. The pointer is
// cleared because forwardKey tests it.
ModelRelateDlg::~ModelRelateDlg()
{
    delete m_modelViewer;
    m_modelViewer = nullptr;
}

void ModelRelateDlg::buildForm()
{
    setObjectName(QStringLiteral("ModelRelateDlg"));
    setWindowTitle(tr("模型关联"));
    resize(1268, 757);
    setBaseSize(1270, 720);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(9);
    setFont(f);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    m_topWidget = new QWidget(this);
    m_topWidget->setObjectName(QStringLiteral("m_topWidget"));
    auto *top = new QHBoxLayout(m_topWidget);
    top->setContentsMargins(0, 0, 0, 0);
    // The two radio buttons share m_topWidget as parent, which makes Qt treat them as an exclusive
    // pair.
    m_btnBuildingFloor = new QRadioButton(tr("单体楼层"), m_topWidget);
    m_btnBuildingFloor->setObjectName(QStringLiteral("m_btnBuildingFloor"));
    m_btnBuildingFloor->setChecked(true);
    m_btnSegment = new QRadioButton(tr("流水段"), m_topWidget);
    m_btnSegment->setObjectName(QStringLiteral("m_btnSegment"));
    m_preItem = button(m_topWidget, "m_preItem", tr("上一条任务"));
    m_nextItem = button(m_topWidget, "m_nextItem", tr("下一条任务"));
    m_preItem->setMinimumWidth(70);
    m_nextItem->setMinimumWidth(70);
    m_lblCurTask = new QLabel(tr("当前任务："), m_topWidget);
    m_labelItem = new QLabel(m_topWidget);
    m_labelItem->setObjectName(QStringLiteral("m_labelItem"));
    QFont bold = m_labelItem->font();
    bold.setBold(true);
    m_labelItem->setFont(bold);
    m_labelItem->setStyleSheet(QStringLiteral("color: rgb(0, 85, 0);"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_btnBuildingFloor, m_btnSegment, m_preItem, m_nextItem,
                                                       m_lblCurTask, m_labelItem})
        top->addWidget(w);
    top->addStretch();
    layout->addWidget(m_topWidget);

    splitter_2 = new QSplitter(Qt::Horizontal, this);
    splitter_2->setObjectName(QStringLiteral("splitter_2"));
    m_tabWidght = new QTabWidget(splitter_2);
    m_tabWidght->setObjectName(QStringLiteral("m_tabWidght"));
    // Both pairs of trees live in the same tab: floors with their element types, and segments with
    // theirs. slotSegmentOrNot shows one pair and hides the other.
    auto *treeSplitter = new QSplitter(Qt::Vertical);
    m_floorTreeWidget = new TreeWidget(treeSplitter);
    m_treeSegment = new TreeWidget(treeSplitter);
    m_elementTypeTreeWidget = new ElementTypeTreeWidget(treeSplitter);
    m_elementTypeTreeSegment = new ElementTypeTreeWidget(treeSplitter);
    m_tabWidght->addTab(treeSplitter, tr("楼层-构件类型"));
    // Made without a parent; addTab hands the widget over to the tab widget, which then owns it.
    m_systemTreeWidget = new SystemTreeWidget;
    m_tabWidght->addTab(m_systemTreeWidget, tr("机电系统"));
    m_edoTreeWidget = new EdoTreeView;
    m_tabWidght->addTab(m_edoTreeWidget, tr("图元树"));
    splitter_2->addWidget(m_tabWidght);

    auto *centre = new QWidget(splitter_2);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    m_relateModel = button(centre, "m_relateModel", tr("选中图元关联"));
    m_cancelRelate = button(centre, "m_cancelRelate", tr("选中图元取消关联"));
    m_relateOtherModel = button(centre, "m_relateOtherModel", tr("关联其他模型"));
    m_copyRelate = button(centre, "m_copyRelate", tr("复制关联"));
    m_chkHideRelate = new QCheckBox(tr("隐藏其他已关联图元"), centre);
    m_chkHideRelate->setObjectName(QStringLiteral("m_chkHideRelate"));
    m_chkHideRelate->setChecked(true);
    for (QToolButton *b : {m_relateModel, m_cancelRelate, m_relateOtherModel, m_copyRelate}) {
        b->setFixedHeight(23);
        bar->addWidget(b);
    }
    bar->addWidget(m_chkHideRelate);
    bar->addStretch();
    centreLayout->addLayout(bar);
    m_modelViewer = new SimModelViewer(centre);
    m_modelViewer->setObjectName(QStringLiteral("m_modelViewer"));
    centreLayout->addWidget(m_modelViewer, 1);
    splitter_2->addWidget(centre);

    auto *right = new QWidget(splitter_2);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    tabWidget_2 = new QTabWidget(right);
    tabWidget_2->setObjectName(QStringLiteral("tabWidget_2"));
    m_relateEdoTree = new EdoTreeView;
    tabWidget_2->addTab(m_relateEdoTree, tr("当前关联图元"));
    m_propertyTab = new QWidget;
    // A layout created with a widget as its parent installs itself there, so setPropertyPanel can
    // reach it later through layout().
    new QVBoxLayout(m_propertyTab);
    tabWidget_2->addTab(m_propertyTab, tr("属性"));
    rightLayout->addWidget(tabWidget_2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_save = button(right, "m_save", tr("确定"));
    m_cancel = button(right, "m_cancel", tr("取消"));
    m_save->setMinimumWidth(70);
    m_cancel->setMinimumWidth(70);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    rightLayout->addLayout(buttons);
    splitter_2->addWidget(right);
    layout->addWidget(splitter_2, 1);
    m_tabWidght->setCurrentIndex(0);
    tabWidget_2->setCurrentIndex(0);
}

// Signals are connected before the trees are filled, and the closing slotSegmentOrNot brings
// visibility, tab title and filters into a first consistent state.
void ModelRelateDlg::initUi()
{
    m_modelViewer->initToobar(0);
    splitter_2->setSizes({260, 450, 290});
    connect(m_relateModel, &QToolButton::released, this, &ModelRelateDlg::slotRelateModel);
    connect(m_cancelRelate, &QToolButton::released, this, &ModelRelateDlg::slotCancelRelateModel);
    connect(m_relateOtherModel, &QToolButton::released, this, &ModelRelateDlg::slotRelateOtherModel);
    connect(m_copyRelate, &QToolButton::released, this, &ModelRelateDlg::slotCopyRelate);
    connect(m_preItem, &QToolButton::released, this, &ModelRelateDlg::slotPreItem);
    connect(m_nextItem, &QToolButton::released, this, &ModelRelateDlg::slotNextItem);
    connect(m_save, &QToolButton::released, this, &ModelRelateDlg::slotSaveAndClose);
    connect(m_cancel, &QToolButton::released, this, &ModelRelateDlg::slotCancel);

    // One connection is enough for the pair, since choosing either radio button toggles this one.
    connect(m_btnSegment, &QRadioButton::toggled, this, &ModelRelateDlg::slotSegmentOrNot);
    connect(m_chkHideRelate, &QCheckBox::toggled, this, &ModelRelateDlg::slotHideRelate);
    connect(m_modelViewer, &ViewerBase::sigSelectNodes, this, &ModelRelateDlg::slotSelectNodes);
    // The trees form a chain: the checked floors or segments decide which element types are
    // offered, and the checked element types of the floor tree in turn feed the system tree.
    connect(m_floorTreeWidget, &TreeWidget::sigAllCheckedLeaf, m_elementTypeTreeWidget,
            &ElementTypeTreeWidget::slotBuildElemTree);
    connect(m_treeSegment, &TreeWidget::sigAllCheckedLeaf, m_elementTypeTreeSegment,
            &ElementTypeTreeWidget::slotBuildElemTree);
    // A check change in any of these five trees filters the model again.
    for (TreeWidget *tree : std::initializer_list<TreeWidget *>{m_floorTreeWidget, m_treeSegment, m_elementTypeTreeWidget,
                                                                m_elementTypeTreeSegment, m_systemTreeWidget})
        connect(tree, &TreeWidget::sigCheckedChanged, this, &ModelRelateDlg::slotCtrlShowModel);
    connect(m_elementTypeTreeWidget, &TreeWidget::sigAllCheckedLeaf, m_systemTreeWidget,
            &SystemTreeWidget::slotBuildSysTree);
    connect(m_elementTypeTreeWidget, &ElementTypeTreeWidget::sigCheckedIds, m_systemTreeWidget,
            &SystemTreeWidget::slotBuildSystemTree);
    for (EdoTreeView *tree : {m_edoTreeWidget, m_relateEdoTree})
        connect(tree, &EdoTreeView::sigSelectedEDOIds, this, &ModelRelateDlg::slotHighLightEdos);
    buildFloorTree();
    buildSegmentTree();
    slotSegmentOrNot();
}

void ModelRelateDlg::buildFloorTree()
{
    m_floorTreeWidget->clearTree();
    QVector<TreeNodeData> nodes;
    const QVTTable buildings = projectTable(QStringLiteral("building"));
    const QVTTable floors = projectTable(QStringLiteral("floor"));
    // The null test belongs to the loop condition, so recordCount is not asked of a missing table.
    for (int i = 0; !buildings.isNull() && i < buildings.recordCount(); ++i) {
        const QVTRecord b = buildings.records(i);
        TreeNodeData node = treeNode(b.id64(), b.asString(QStringLiteral("name")), b.asInteger(QStringLiteral("order_no")));
        if (!floors.isNull())
            for (const QVTRecord &f : floors.createRecordList(QStringLiteral("building_id=%1").arg(b.id64())))
                node.children.append(treeNode(f.id64(), f.asString(QStringLiteral("name")), f.asInteger(QStringLiteral("order_no"))));
        nodes.append(node);
    }
    if (m_withSites) {
        const QVTTable siteFiles = projectTable(QStringLiteral("site_file"));
        const QVTTable sites = projectTable(QStringLiteral("site"));
        for (int i = 0; !siteFiles.isNull() && i < siteFiles.recordCount(); ++i) {
            const QVTRecord file = siteFiles.records(i);
            // The offset gives site files a higher order number than buildings numbered below
            // 10000: a file with order_no 2 gets 10002.
            TreeNodeData node = treeNode(file.id64(), file.asString(QStringLiteral("name")),
                                         file.asInteger(QStringLiteral("order_no")) + 10000);
            if (!sites.isNull())
                for (const QVTRecord &s : sites.createRecordList(QStringLiteral("site_file_id=%1").arg(file.id64())))
                    node.children.append(treeNode(s.id64(), s.asString(QStringLiteral("name")), s.recNo()));
            nodes.append(node);
        }
    }
    m_floorTreeWidget->buildTree(nodes, Qt::Unchecked);
}

void ModelRelateDlg::buildSegmentTree()
{
    m_treeSegment->clearTree();
    QVector<TreeNodeData> nodes;
    const QVTTable groups = projectTable(QStringLiteral("segment_group"));
    // Remembers the groups already placed, across all roots, so that addSegmentGroupChildren can
    // stop at a loop.
    QSet<quint64> seen;
    for (int i = 0; !groups.isNull() && i < groups.recordCount(); ++i) {
        const QVTRecord g = groups.records(i);
        // Groups below another group are skipped here, because the recursion reaches them through
        // their parent.
        if (!g.isRoot(QString()))
            continue;
        seen.insert(g.id64());
        TreeNodeData node = treeNode(g.id64(), g.asString(QStringLiteral("name")), g.asInteger(QStringLiteral("order_no")));
        addSegmentGroupChildren(g, node, seen);
        nodes.append(node);
    }
    m_treeSegment->buildTree(nodes, Qt::Unchecked);
}

void ModelRelateDlg::setOkCancelVisible(bool visible)
{
    m_save->setVisible(visible);
    m_cancel->setVisible(visible);
}

// 1 selects segments and 2 building floors. Another value leaves the radio buttons as they are,
// because Qt does not let the checked button of an exclusive pair be unchecked directly; for the
// same reason 2 takes effect only through the second setChecked(true). The closing call refreshes
// the view even when neither button changed.
void ModelRelateDlg::setRelateState(int state)
{
    m_btnSegment->setChecked(state == 1);
    m_copyRelate->setEnabled(state == 1);
    m_btnBuildingFloor->setChecked(state == 2);
    slotSegmentOrNot();
}

int ModelRelateDlg::relateState() const
{
    return m_btnSegment->isChecked() ? 1 : 2;
}

// Goes beyond the task navigation: relating other models and moving, rotating or scaling them are
// shown and hidden along with it.
void ModelRelateDlg::setItemNavigationVisible(bool visible)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_preItem, m_nextItem, m_lblCurTask, m_labelItem, m_relateOtherModel})
        w->setVisible(visible);
    for (QAction *a : {m_actMove, m_actRotate, m_actScale})
        a->setVisible(visible);
}

void ModelRelateDlg::setCurrentItemName(const QString &name)
{
    m_labelItem->setText(QLatin1Char('[') + name + QLatin1Char(']'));
}

void ModelRelateDlg::setCopyRelateVisible(bool visible)
{
    m_copyRelate->setVisible(visible);
}

// widget is what the tab shows, and view is the interface the selection slots use to choose the
// element. The view is kept as a plain pointer, so it has to stay alive while this dialog uses it;
// null switches the property display off.
void ModelRelateDlg::setPropertyPanel(QWidget *widget, EdoPropertyView *view)
{
    m_edoPropWidget = view;
    if (widget)
        m_propertyTab->layout()->addWidget(widget);
}

// Empties the relation sets and makes hidden nodes visible again. The tree of related elements
// follows with the next slotCtrlShowModel.
void ModelRelateDlg::clearRelations()
{
    m_sets.clear();
    slotCancedHide();
}

// Sorted by id because the iteration order of a QHash is unspecified; this way the same selection
// is processed in the same order each time. Null nodes are left out, and a viewer without a
// selection set gives an empty list.
QList<EdoNode *> ModelRelateDlg::selectedNodes() const
{
    QList<EdoNode *> nodes;
    SelectionSet *selection = m_modelViewer->getSelectionSet();
    if (!selection)
        return nodes;
    const QHash<quint64, EdoNode *> all = selection->GetAllSelectedNodes();
    QList<quint64> ids = all.keys();
    std::sort(ids.begin(), ids.end());
    for (quint64 id : ids)
        if (EdoNode *node = all.value(id))
            nodes << node;
    return nodes;
}

void ModelRelateDlg::refreshRelateEdoTree()
{
    m_relateEdoTree->showEdos(m_sets.relatedByFloor());
}

// Works in two steps: relate takes what it can at once and returns the elements it held back, then
// the user decides about those in a table. The tree refresh, sigSave and the message come once,
// after both steps.
void ModelRelateDlg::slotRelateModel()
{
    const QList<EdoNode *> nodes = selectedNodes();
    if (nodes.isEmpty()) {
        showInformation(tr("请先选择图元!"), this);
        return;
    }
    QList<Edo *> edos;
    for (EdoNode *node : nodes)
        if (node->getEdo())
            edos << node->getEdo();
    QList<Edo *> held;
    int count = m_sets.relate(edos, &held);
    if (!held.isEmpty()) {
        RepeatRelateModelDlg repeat;
        QVTTable rows = repeat.repeatTable();
        QVTRecordList list = QVTRecordList::create();
        for (Edo *edo : held) {
            QVTRecord r = rows.newRecord();
            r.setAsUInt64(QStringLiteral("edo_id"), edo->ID());
            r.setAsString(QStringLiteral("edo_name"), edo->name());
            r.setAsString(QStringLiteral("item_name"), m_sets.m_itemNames.value(edo->ID()));
            // Rows start unticked, so an element is taken over only if the user marks it.
            r.setAsBoolean(QStringLiteral("relate_cur"), false);
            list.add(r);
        }
        rows.append(list);
        // Cancelling this dialog leaves the held elements with their present tasks, while those
        // already related by the first step stay related.
        if (rows.recordCount() > 0 && repeat.exec() == QDialog::Accepted) {
            QList<EDOID> chosen;
            for (int i = 0; i < rows.recordCount(); ++i)
                if (rows.records(i).asBoolean(QStringLiteral("relate_cur")))
                    chosen << rows.records(i).asUInt64(QStringLiteral("edo_id"));
            // The total covers both steps: 5 related directly and 2 taken over are reported as 7.
            count += m_sets.takeOver(chosen);
        }
    }
    refreshRelateEdoTree();
    emit sigSave();
    showInformation(tr("关联成功(%1)").arg(count), this);
}

void ModelRelateDlg::slotCancelRelateModel()
{
    const QList<EdoNode *> nodes = selectedNodes();
    if (nodes.isEmpty()) {
        showInformation(tr("请先选择图元!"), this);
        return;
    }
    QList<EDOID> ids;
    for (EdoNode *node : nodes)
        if (node->getEdo())
            ids << node->getEdo()->ID();
    // The tree refresh and sigSave follow either way; the success message appears only when cancel
    // reports that something was removed.
    const bool cancelled = m_sets.cancel(ids);
    refreshRelateEdoTree();
    emit sigSave();
    if (cancelled)
        showInformation(tr("取消成功!"), this);
}

void ModelRelateDlg::slotCopyRelate()
{
    emit sigCopyRelate();
}

void ModelRelateDlg::slotRelateOtherModel()
{
    // The cast hands the command the ModelRelateOwner part of this dialog; the move, rotate and
    // scale slots pass it in the same way.
    m_modelViewer->executeCommand(QStringLiteral("AddModel"), static_cast<ModelRelateOwner *>(this), 0);
}

// A count of 0 triggers neither saving nor a message. The tree is rebuilt after sigSave, so it
// also shows what a directly connected receiver changes in m_sets.
void ModelRelateDlg::onModelsAdded(int count)
{
    if (count == 0)
        return;
    emit sigSave();
    refreshRelateEdoTree();
    showInformation(tr("关联成功(%1)").arg(count), this);
}

void ModelRelateDlg::slotModelMove()
{
    m_modelViewer->executeCommand(QStringLiteral("MoveModel"), static_cast<ModelRelateOwner *>(this), 0);
}

void ModelRelateDlg::slotModelRotate()
{
    m_modelViewer->executeCommand(QStringLiteral("RotateModel"), static_cast<ModelRelateOwner *>(this), 0);
}

void ModelRelateDlg::slotModelScale()
{
    m_modelViewer->executeCommand(QStringLiteral("ScaleModel"), static_cast<ModelRelateOwner *>(this), 0);
}

void ModelRelateDlg::slotPreItem()
{
    // The receiver answers through this argument, which needs a direct connection, since a queued
    // one could not return a value. Without a receiver it stays false and no message appears.
    // slotNextItem works the same way.
    bool isTop = false;
    emit sigPreItem(isTop);
    if (isTop)
        showInformation(tr("已经到达顶部!"), this);
}

void ModelRelateDlg::slotNextItem()
{
    bool isBot = false;
    emit sigNextItem(isBot);
    if (isBot)
        showInformation(tr("已经到达底部!"), this);
}

// The running viewer command is stopped before anything is reported. sigSave is sent only for
// m_modified, as slotRelateModel and slotCancelRelateModel have already sent it for their own
// changes. sigOk goes out before the dialog is accepted.
void ModelRelateDlg::endCommandAndAccept()
{
    m_modelViewer->stopCurrentCommand(2);
    if (m_modified)
        emit sigSave();
    emit sigOk();
    accept();
}

void ModelRelateDlg::slotSaveAndClose()
{
    endCommandAndAccept();
}

// Stops the running command like the OK path, but sends no sigOk. Changes already announced
// through sigSave are not taken back here.
void ModelRelateDlg::slotCancel()
{
    m_modelViewer->stopCurrentCommand(2);
    reject();
}

// An unchanged dialog closes at once. With changes, m_askOnClose decides whether the user is asked
// or the changes are applied silently as with the OK button.
void ModelRelateDlg::closeEvent(QCloseEvent *event)
{
    if (!m_sets.m_relationsChanged && !m_modified) {
        QDialog::closeEvent(event);
        return;
    }
    if (!m_askOnClose) {
        event->accept();
        endCommandAndAccept();
        return;
    }
    switch (askQuestion(tr("是否应用?"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this)) {
    case QMessageBox::Yes:
        event->accept();
        slotSaveAndClose();
        break;
    case QMessageBox::No:
        event->accept();
        reject();
        break;
    // Cancel, or dismissing the question, keeps the dialog open.
    default:
        event->ignore();
        break;
    }
}

void ModelRelateDlg::forwardKey(QKeyEvent *event)
{
    // The viewer's commands get the keys; an ignored key comes back here
    // through the parent chain, hence the guard.
    if (m_forwardingKey || !m_modelViewer)
        return;
    m_forwardingKey = true;
    // A copy is sent so that the viewer accepting or ignoring the key does not alter the original
    // event. sendEvent returns only after delivery, so a local object is enough and the guard can
    // be cleared right after it.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   ushort(event->count()));
    QApplication::sendEvent(m_modelViewer, &copy);
    m_forwardingKey = false;
}

void ModelRelateDlg::keyPressEvent(QKeyEvent *event)
{
    // Plain widget handling: Esc and Enter neither reject nor accept.
    QWidget::keyPressEvent(event);
    forwardKey(event);
}

void ModelRelateDlg::keyReleaseEvent(QKeyEvent *event)
{
    QWidget::keyReleaseEvent(event);
    forwardKey(event);
}

// Filters and view.

void ModelRelateDlg::slotSegmentOrNot()
{
    // The checked state of this button is the single source for the mode; relateState,
    // slotCtrlShowModel and syncFiltersToRelations read it as well.
    const bool segments = m_btnSegment->isChecked();
    m_treeSegment->setVisible(segments);
    m_elementTypeTreeSegment->setVisible(segments);
    m_floorTreeWidget->setVisible(!segments);
    m_elementTypeTreeWidget->setVisible(!segments);
    m_tabWidght->setTabText(0, segments ? tr("流水段-构件类型") : tr("楼层-构件类型"));
    // Slices appear only in segment mode, and there only if m_showSliceInSegment is set.
    m_modelViewer->setShowSliceEdo(segments && m_showSliceInSegment);
    m_edoTreeWidget->setSegmentMode(segments);
    slotCtrlShowModel();
    // The selection may hold elements that the new mode no longer shows, so it is dropped after
    // filtering.
    if (SelectionSet *selection = m_modelViewer->getSelectionSet())
        selection->Clear(true);
}

// Rebuilds the display from the check states alone, so it can be called at any time without
// knowing what changed. The element tree and the viewer get the same sets, which keeps them in
// step.
void ModelRelateDlg::slotCtrlShowModel()
{
    const QSet<quint64> systems = checkedLeaves(m_systemTreeWidget);
    if (m_btnSegment->isChecked()) {
        const QSet<quint64> segments = checkedLeaves(m_treeSegment);
        const QSet<quint64> types = checkedLeaves(m_elementTypeTreeSegment);
        m_edoTreeWidget->showSegmentElementTypes(segments, types);
        m_modelViewer->filterPrimaryBySegment(segments, types, systems, true);
    } else {
        const QSet<quint64> floors = checkedLeaves(m_floorTreeWidget);
        const QSet<quint64> types = checkedLeaves(m_elementTypeTreeWidget);
        m_edoTreeWidget->showFloorElementTypes(floors, types);
        m_modelViewer->filterPrimary(floors, types, systems, true);
    }
    m_modelViewer->filterPrimaryByMax3d(m_sets.relatedIds(), true);
    // Has to follow the filter calls above, which decide afresh what is visible; placed earlier,
    // its effect could be undone by them.
    if (m_chkHideRelate->isChecked()) {
        QSet<quint64> others;
        for (auto it = m_sets.m_otherRelates.cbegin(); it != m_sets.m_otherRelates.cend(); ++it)
            others.insert(it.key());
        m_modelViewer->setEdosVisible(others, false, false);
    }
    refreshRelateEdoTree();
}

// Works in the opposite direction to slotCtrlShowModel: it derives the check states from the
// elements related to the current task, then filters once with them.
void ModelRelateDlg::syncFiltersToRelations()
{
    // Without current relations only the two segment trees are cleared; the floor, element type
    // and system trees keep their checks.
    if (m_sets.m_curRelates.isEmpty()) {
        m_treeSegment->slotDeSelectAll();
        m_elementTypeTreeSegment->slotDeSelectAll();
        return;
    }
    QSet<quint64> floors, types, segments, systems;
    EdoManager *manager = MirelEdoManager::instance();
    if (manager) {
        EdoManager::AllEdos &all = manager->getAllEdo();
        for (auto it = m_sets.m_curRelates.cbegin(); it != m_sets.m_curRelates.cend(); ++it) {
            // The relations give only the element id, while the manager groups elements by floor,
            // so the floors are searched in turn until one holds the element. An id found on no
            // floor contributes nothing.
            for (auto floor = all.cbegin(); floor != all.cend(); ++floor) {
                const Edo *edo = floor.value().value(it.key());
                if (!edo)
                    continue;
                floors.insert(edo->floorID());
                types.insert(quint64(edo->elementTypeID()));
                // An id of 0 means that the element has no segment; the same goes for the system
                // below.
                if (edo->segmentID())
                    segments.insert(edo->segmentID());
                if (edo->systemID())
                    systems.insert(edo->systemID());
                break;
            }
        }
    }
    const QList<TreeWidget *> trees{m_floorTreeWidget, m_treeSegment, m_elementTypeTreeWidget,
                                    m_elementTypeTreeSegment, m_systemTreeWidget};
    // With signals on, each change of checks would filter the whole model again on half-set trees.
    // Blocking also cuts the link from the master tree to the type tree, so slotBuildElemTree is
    // called by hand below.
    for (TreeWidget *t : trees)
        t->blockSignals(true);
    TreeWidget *masters = m_btnSegment->isChecked() ? m_treeSegment : m_floorTreeWidget;
    ElementTypeTreeWidget *typeTree = m_btnSegment->isChecked() ? m_elementTypeTreeSegment : m_elementTypeTreeWidget;
    const QSet<quint64> &masterIds = m_btnSegment->isChecked() ? segments : floors;
    // setCheckedIds follows a full reset, so checks left from the previous task do not remain.
    masters->setAllCheckState(Qt::Unchecked);
    masters->setCheckedIds(masterIds, nullptr, Qt::Checked);
    // The type tree must be rebuilt for the new floors or segments before its types are checked,
    // as the entries to check may not exist until then.
    typeTree->slotBuildElemTree(masterIds);
    typeTree->setAllCheckState(Qt::Unchecked);
    typeTree->setCheckedIds(types, nullptr, Qt::Checked);
    m_systemTreeWidget->setAllCheckState(Qt::Unchecked);
    m_systemTreeWidget->setCheckedIds(systems, nullptr, Qt::Checked);
    for (TreeWidget *t : trees)
        t->blockSignals(false);
    slotCtrlShowModel();
}

void ModelRelateDlg::slotHideRelate()
{
    // Ticking the box only has to hide more elements. Unticking needs the full filter run, because
    // the trees decide which of the hidden elements may come back.
    if (m_chkHideRelate->isChecked()) {
        QSet<quint64> others;
        for (auto it = m_sets.m_otherRelates.cbegin(); it != m_sets.m_otherRelates.cend(); ++it)
            others.insert(it.key());
        m_modelViewer->setEdosVisible(others, false, false);
    } else {
        slotCtrlShowModel();
    }
}

void ModelRelateDlg::slotHideEdo()
{
    // Collected before the selection is cleared; afterwards selectedNodes would find nothing to
    // hide.
    const QList<EdoNode *> nodes = selectedNodes();
    if (SelectionSet *selection = m_modelViewer->getSelectionSet())
        selection->Clear(true);
    for (EdoNode *node : nodes)
        node->setHide(true);
    m_modelViewer->setDirty();
}

// Clears the hide mark on every node of every floor, not just on those hidden last.
void ModelRelateDlg::slotCancedHide()
{
    ViewerBase::EdoNodeTable &table = m_modelViewer->getAllEdoNode();
    for (auto floor = table.begin(); floor != table.end(); ++floor)
        for (auto it = floor.value().begin(); it != floor.value().end(); ++it)
            if (it.value())
                it.value()->setHide(false);
    m_modelViewer->setDirty();
}

void ModelRelateDlg::slotHighLightEdos(const QHash<FLOORID, QSet<EDOID>> &hashEdos)
{
    m_modelViewer->highlightEdos(hashEdos, false, true);
    // The property panel follows only when exactly one element on one floor is selected; otherwise
    // it keeps what it shows.
    if (m_edoPropWidget && hashEdos.size() == 1 && hashEdos.cbegin().value().size() == 1)
        m_edoPropWidget->showEdoById(*hashEdos.cbegin().value().cbegin(), true);
}

void ModelRelateDlg::slotQueryEdo(const QSet<quint64> &edoIds)
{
    // Shows the given elements without touching the checks in the trees, so the next filter change
    // replaces this result.
    m_modelViewer->filterPrimary(edoIds, true);
}

// Carries a selection made in the viewer over to both element trees, the property panel and the
// edit actions.
void ModelRelateDlg::slotSelectNodes(QHash<quint64, EdoNode *> &hashNodes)
{
    QHash<EDOID, Edo *> edos;
    // Starts true for a non-empty selection, and a single node without an element or with a type
    // other than 50000 turns it false. Three nodes of which two are of type 50000 therefore leave
    // moving, rotating and scaling disabled.
    bool placedOnly = !hashNodes.isEmpty();
    for (auto it = hashNodes.cbegin(); it != hashNodes.cend(); ++it) {
        Edo *edo = it.value() ? it.value()->getEdo() : nullptr;
        edos.insert(it.key(), edo);
        if (!edo || edo->elementTypeID() != 50000)
            placedOnly = false;
    }
    m_edoTreeWidget->selectEdos(edos);
    m_relateEdoTree->selectEdos(edos);
    if (m_edoPropWidget) {
        // Cleared first, so that an empty or multiple selection leaves no earlier element in the
        // panel.
        m_edoPropWidget->showEdoById(0, true);
        if (hashNodes.size() == 1)
            m_edoPropWidget->showEdo(edos.cbegin().value(), true);
    }
    for (QAction *a : {m_actMove, m_actRotate, m_actScale})
        a->setEnabled(placedOnly);
}
