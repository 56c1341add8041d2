/*
 * Shows the building model filtered by two check trees and keeps the trees, the viewer and the
 * property panel in step through signals. Checked floors decide which element types are listed,
 * and a change in either tree runs slotCtrlShowModel, which filters the viewer and lets m_display
 * follow up. A selection in the viewer goes to the panel and out through sigSelectNodes. The
 * connections are kept in m_connections so that slotSyncEndUpdate can cut them, rebuild the trees
 * from the tables and join them again.
 */
#include "DisplayModelWidget.h"

#include "GuardedSlot.h"
#include "TrackTables.h"

#include <EdoNode.h>
#include <EdoPropertyPanel.h>
#include <ElementTypeTreeWidget.h>
#include <ModelViewer.h>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <SelectionSet.h>
#include <SyncServer.h>
#include <TreeNodeData.h>
#include <TreeWidget.h>

#include <QAction>
#include <QGridLayout>
#include <QSplitter>
#include <QToolBar>

// m_view is built from the viewer pointer and m_display from the address of m_view, so the
// declaration order in the class must stay viewer, view, display. The child widgets start without
// a parent and get one when the splitters take them.
DisplayModelWidget::DisplayModelWidget(QWidget *parent)
    : QWidget(parent),
      m_pFloorTreeWidget(new TreeWidget),
      m_pElementTypeTreeWidget(new ElementTypeTreeWidget),
      m_pModelViewer(new ModelViewer),
      m_pEdoPropWidget(new Sim4DModule::EdoPropertyPanel),
      m_view(m_pModelViewer),
      m_display(&m_view)
{
    setObjectName(QStringLiteral("DisplayModelWidget"));
    setWindowTitle(QStringLiteral("DisplayModelWidget"));
    resize(631, 483);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    auto *left = new QSplitter(Qt::Vertical, splitter);
    left->setObjectName(QStringLiteral("splitter_2"));
    QSizePolicy leftPolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    leftPolicy.setHorizontalStretch(11);
    left->setSizePolicy(leftPolicy);
    m_pFloorTreeWidget->setObjectName(QStringLiteral("m_pFloorTreeWidget"));
    m_pFloorTreeWidget->headerItem()->setText(0, QStringLiteral("1"));
    m_pElementTypeTreeWidget->setObjectName(QStringLiteral("m_pElementTypeTreeWidget"));
    m_pElementTypeTreeWidget->headerItem()->setText(0, QStringLiteral("1"));
    left->addWidget(m_pFloorTreeWidget);
    left->addWidget(m_pElementTypeTreeWidget);
    m_pModelViewer->setObjectName(QStringLiteral("m_pModelViewer"));
    QSizePolicy viewPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    viewPolicy.setHorizontalStretch(50);
    m_pModelViewer->setSizePolicy(viewPolicy);
    splitter->addWidget(m_pModelViewer);
    m_pEdoPropWidget->setObjectName(QStringLiteral("m_pEdoPropWidget"));
    QSizePolicy panelPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    panelPolicy.setHorizontalStretch(11);
    m_pEdoPropWidget->setSizePolicy(panelPolicy);
    splitter->addWidget(m_pEdoPropWidget);
    grid->addWidget(splitter, 0, 0, 1, 1);

    // The toolbar is set up before it is asked for below; if there is none, the two actions exist
    // but are not shown on a bar.
    m_pModelViewer->initToobar(0);
    auto *hide = new QAction(QStringLiteral("隐藏图元"), m_pModelViewer);
    connect(hide, &QAction::triggered, this, &DisplayModelWidget::slotHideEdo);
    auto *unhide = new QAction(QStringLiteral("取消隐藏"), m_pModelViewer);
    connect(unhide, &QAction::triggered, this, &DisplayModelWidget::slotCancedHide);
    if (QToolBar *bar = m_pModelViewer->toolBar()) {
        bar->addAction(hide);
        bar->addAction(unhide);
    }
    // The tree is filled before the signals are connected, so the first build does not start a
    // filter run.
    initFloorTree();
    connectSignals();
}

// The connections are cut before the base class deletes the child widgets, so a signal they send
// on their way out cannot reach a slot of this half-destroyed object.
DisplayModelWidget::~DisplayModelWidget()
{
    disconnectSignals();
}

// Builds a two-level tree, buildings with their floors as children, and replaces what the floor
// tree held, with nothing checked. Without a building table the tree ends up empty, even if there
// are floors.
void DisplayModelWidget::initFloorTree()
{
    QVector<TreeNodeData> nodes;
    const QVTTable buildings = TrackTables::table(QStringLiteral("building"));
    const QVTTable floors = TrackTables::table(QStringLiteral("floor"));
    if (!buildings.isNull()) {
        QHash<quint64, int> byId;
        for (int i = 0; i < buildings.recordCount(); ++i) {
            const QVTRecord b = buildings.records(i);
            TreeNodeData node;
            node.id = qint64(b.id64());
            node.text = b.asString(QStringLiteral("name"));
            node.order = b.asInteger(QStringLiteral("order_no"));
            // The map keeps positions, not pointers, because appending to nodes may move its
            // elements. If building 7 is the first record, byId holds 7 -> 0, and a floor with
            // building_id 7 is appended to nodes[0].children.
            byId.insert(b.id64(), nodes.size());
            nodes.append(node);
        }
        // One pass over the floors; a floor of a missing building is left out.
        for (int i = 0; !floors.isNull() && i < floors.recordCount(); ++i) {
            const QVTRecord f = floors.records(i);
            const auto it = byId.constFind(f.asUInt64(QStringLiteral("building_id")));
            if (it == byId.constEnd())
                continue;
            TreeNodeData node;
            node.id = qint64(f.id64());
            node.text = f.asString(QStringLiteral("name"));
            node.order = f.asInteger(QStringLiteral("order_no"));
            nodes[*it].children.append(node);
        }
    }
    m_pFloorTreeWidget->clearTree();
    m_pFloorTreeWidget->buildTree(nodes, Qt::Unchecked);
}

// Stores the handle of each connection for disconnectSignals. Calling this twice without a
// disconnect between would double the connections and run the slots twice per signal.
void DisplayModelWidget::connectSignals()
{
    m_connections << connect(m_pFloorTreeWidget, &TreeWidget::sigAllCheckedLeaf, m_pElementTypeTreeWidget,
                             &ElementTypeTreeWidget::slotBuildElemTree)
                  << connect(m_pFloorTreeWidget, &TreeWidget::sigCheckedChanged, this,
                             &DisplayModelWidget::slotCtrlShowModel)
                  << connect(m_pElementTypeTreeWidget, &TreeWidget::sigCheckedChanged, this,
                             &DisplayModelWidget::slotCtrlShowModel)
                  << connect(m_pModelViewer, &ViewerBase::sigSelectNodes, m_pEdoPropWidget,
                             &Sim4DModule::EdoPropertyPanel::SlotSelectionChanged)
                  << connect(m_pModelViewer, &ViewerBase::sigSelectNodes, this, &DisplayModelWidget::sigSelectNodes)
                  << connect(SyncServer::instance(), &SyncServer::sigEndUpdate, this,
                             &DisplayModelWidget::slotSyncEndUpdate);
}

void DisplayModelWidget::disconnectSignals()
{
    for (const QMetaObject::Connection &c : m_connections)
        disconnect(c);
    m_connections.clear();
}

// Passes back the state m_display already holds, so the colouring runs again while the switch
// stays as it was.
void DisplayModelWidget::refreshProcedureColor()
{
    slotShowEdoByProcedureColor(m_display.procedureColourState());
}

void DisplayModelWidget::slotCtrlShowModel()
{
    // The checked ids of both trees are gathered afresh on each run, so the filter does not depend
    // on which tree sent the signal. afterFilter comes last because it follows up on the new
    // filter; it is skipped if filterPrimary throws.
    MatterTrackSlots::guarded(this, [this] {
        QSet<UINT64> floors, types;
        m_pFloorTreeWidget->collectLeafIds(floors, 1);
        m_pElementTypeTreeWidget->collectLeafIds(types, 1);
        m_pModelViewer->filterPrimary(floors, types, ModelViewer::IdSet(), true);
        m_display.afterFilter();
    });
}

void DisplayModelWidget::slotHighlightEdos(QSet<quint64> edoIds)
{
    m_pModelViewer->highlightEdos(edoIds, false, true);
    // The panel is fed from the selection set as it stands after the highlight call, not from
    // edoIds, and the slot is called directly instead of waiting for the viewer's signal.
    QHash<quint64, EdoNode *> nodes = m_pModelViewer->getSelectionSet()->GetAllSelectedNodes();
    m_pEdoPropWidget->SlotSelectionChanged(nodes);
}

void DisplayModelWidget::slotLoucencyEdo(int state)
{
    MatterTrackSlots::guarded(this, [&] { m_display.setLucency(state); });
}

void DisplayModelWidget::slotShowEdoByProcedureColor(int state)
{
    MatterTrackSlots::guarded(this, [&] { m_display.setProcedureColour(state); });
}

void DisplayModelWidget::slotShowModel(int state)
{
    m_display.setShowModel(state);
}

// Rebuilds both trees after a sync and puts the user's checks back. The signals are cut first,
// since clearing and re-checking the trees would otherwise start filter runs on half-built trees.
// The checked ids must be read before initFloorTree, which clears them. With floors 3 and 5
// checked and 5 gone after the sync, kept is {3}, and the type tree is built for floor 3 alone.
void DisplayModelWidget::slotSyncEndUpdate()
{
    disconnectSignals();
    QSet<UINT64> floors, types;
    m_pFloorTreeWidget->collectLeafIds(floors, 1);
    m_pElementTypeTreeWidget->collectLeafIds(types, 1);
    initFloorTree();
    m_pFloorTreeWidget->setCheckedIds(floors, nullptr, Qt::Checked);
    // The types of the floors that are still there.
    QSet<UINT64> kept;
    m_pFloorTreeWidget->collectLeafIds(kept, 1);
    m_pElementTypeTreeWidget->slotBuildElemTree(kept);
    m_pElementTypeTreeWidget->setCheckedIds(types, nullptr, Qt::Checked);
    // The signals are joined again before the one explicit filter run below, which stands in for
    // those suppressed during the rebuild.
    connectSignals();
    m_view.clearAllTempStateSet();
    slotCtrlShowModel();
}

void DisplayModelWidget::slotHideEdo()
{
    // The selected nodes are taken into a local hash before the selection is cleared, as the loop
    // below still needs them.
    const QHash<quint64, EdoNode *> nodes = m_pModelViewer->getSelectionSet()->GetAllSelectedNodes();
    m_pModelViewer->getSelectionSet()->Clear(true);
    for (EdoNode *node : nodes)
        if (node)
            node->setHide(true);
    m_pModelViewer->setDirty();
}

void DisplayModelWidget::slotCancedHide()
{
    // Goes over the nodes of every floor the viewer returns, so it also shows nodes that were
    // hidden by something other than slotHideEdo.
    for (const ViewerBase::EdoNodeHash &floor : m_pModelViewer->getAllEdoNode())
        for (EdoNode *node : floor)
            if (node)
                node->setHide(false);
    m_pModelViewer->setDirty();
}
