// Hiding and showing elements of the open animation, kept in step with the
// check marks of the element list and the 3D selection. Visibility is a view
// setting: it is not stored with the animation.
#include "ModelAnimation.h"

#include <AniActionManager.h>
#include <ModelViewerWidget.h>
#include <NodeElementView.h>

#include <vgx/CSceneNode.h>

#include <QSignalBlocker>

// Hides the selected elements, unchecks them in the list and then empties the selection. The ids
// are gathered first, because clearing the selection also empties the hash they come from.
void ModelAnimation::slotHideSelected()
{
    AniSelectionSet &selection = m_pViewer->selectionSet();
    if (selection.selectedNodeHash().isEmpty())
        return;
    QSet<UINT64> ids;
    for (auto it = selection.selectedNodeHash().cbegin(); it != selection.selectedNodeHash().cend(); ++it) {
        if (it.value())
            it.value()->SetVisible(false);
        // An entry without a node still has its id unchecked in the list.
        ids.insert(it.key());
    }
    {
        // The scene already has the new state, so the list must not announce its check marks as a
        // change made by the user.
        const QSignalBlocker block(elementView());
        elementView()->setCheckedIds(ids, Qt::Unchecked);
    }
    {
        const QSignalBlocker block(&selection);
        selection.clear();
    }
    m_pViewer->setDirty();
}

void ModelAnimation::slotHideUnSelected()
{
    AniSelectionSet &selection = m_pViewer->selectionSet();
    QSet<UINT64> ids;
    for (const auto &entry : AniActionManager::instance()->nodeMap()) {
        vgx::CSceneNode *node = entry.second.get();
        // Elements already hidden are skipped, so the list is told only about those that change
        // here.
        if (!node || selection.contains(entry.first) || !node->IsVisible())
            continue;
        node->SetVisible(false);
        ids.insert(entry.first);
    }
    {
        const QSignalBlocker block(elementView());
        elementView()->setCheckedIds(ids, Qt::Unchecked);
    }
    m_pViewer->setDirty();
}

void ModelAnimation::slotShowAll()
{
    QSet<UINT64> ids;
    for (const auto &entry : AniActionManager::instance()->nodeMap()) {
        vgx::CSceneNode *node = entry.second.get();
        if (!node || node->IsVisible())
            continue;
        node->SetVisible(true);
        ids.insert(entry.first);
    }
    {
        const QSignalBlocker block(elementView());
        elementView()->setCheckedIds(ids, Qt::Checked);
    }
    // slotHighLightEdos leaves hidden elements out of the 3D selection. Now that they are visible,
    // it is rebuilt from the list's selection to take them in.
    QSet<UINT64> selected;
    elementView()->GetSelectIds(selected);
    slotHighLightEdos(selected);
    m_pViewer->setDirty();
}

// Replaces the 3D selection with the visible elements among the given ids. The selection's signals
// are blocked throughout, so listeners are not told of the change.
void ModelAnimation::slotHighLightEdos(QSet<UINT64> selectedIds)
{
    AniSelectionSet &selection = m_pViewer->selectionSet();
    const QSignalBlocker block(&selection);
    selection.clear();
    QVector<CSceneNodePtr> nodes;
    AniActionManager *doc = AniActionManager::instance();
    for (UINT64 id : selectedIds) {
        // Node ids have 32 bits. Without this test the cast would wrap and hit another element:
        // 0x100000005 would become 5.
        if (id > 0xffffffffu)
            continue;
        vgx::CSceneNode *node = doc->nodeById(uint32_t(id));
        if (node && node->IsVisible())
            nodes.push_back(CSceneNodePtr(node));
    }
    if (!nodes.isEmpty())
        selection.addNodes(nodes);
}

void ModelAnimation::slotCtrlShowModel()
{
    NodeElementView *tree = elementView();
    const QSet<UINT64> checked = tree->checkedIds(Qt::Checked);
    AniSelectionSet *selection = &m_pViewer->selectionSet();
    // Hiding can take elements out of the selection, which would call slotSelectChanged in the
    // middle of the update. The connection must be restored at the end; an early return in between
    // would leave later selection changes unnoticed.
    disconnect(selection, &AniSelectionSet::sigSelectChanged, this, &ModelAnimation::slotSelectChanged);
    setElementsVisible(checked, true);
    setElementsVisible(tree->checkedIds(Qt::Unchecked), false);
    m_pViewer->setDirty();
    connect(selection, &AniSelectionSet::sigSelectChanged, this, &ModelAnimation::slotSelectChanged);
}

// Sets the visibility of the elements with the given ids; ids beyond 32 bits or without a node are
// skipped. Hidden elements also leave the selection, whereas showing elements does not select
// them.
void ModelAnimation::setElementsVisible(const QSet<UINT64> &ids, bool visible)
{
    AniActionManager *doc = AniActionManager::instance();
    QVector<CSceneNodePtr> hidden;
    for (UINT64 id : ids) {
        if (id > 0xffffffffu)
            continue;
        vgx::CSceneNode *node = doc->nodeById(uint32_t(id));
        if (!node)
            continue;
        node->SetVisible(visible);
        if (!visible)
            hidden.push_back(CSceneNodePtr(node));
    }
    if (!hidden.isEmpty() && !m_pViewer->selectionSet().selectedNodeHash().isEmpty())
        m_pViewer->selectionSet().removeNodes(hidden);
}
