/*
 * Holds the selected element nodes by element id and lays the highlight on each for as long as it
 * is in the set. Its references keep selected nodes alive. Changes can be made silently, so that a
 * caller can announce a whole batch with one signal.
 */
#include "SelectionSet.h"

#include "EdoNode.h"
#include "MaterialLibrary.h"

namespace {

vgx::CStateSet *selectionLook()
{
    return MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(0, 0, 255, 100));
}

} // namespace

SelectionSet::SelectionSet(QObject *parent) : QObject(parent) {}

SelectionSet::~SelectionSet() = default;

bool SelectionSet::AddNode(EdoNode *node, bool notify)
{
    // The id decides: a second node with an id already in the set is refused.
    if (!node || m_nodes.contains(node->edoId()))
        return false;
    m_nodes.insert(node->edoId(), vgx::CRefPtr<EdoNode>(node));
    node->setHighlight(selectionLook());
    if (notify)
        emit selectionChanged();
    return true;
}

bool SelectionSet::RemoveNode(EdoNode *node, bool notify)
{
    if (!node || !m_nodes.contains(node->edoId()))
        return false;
    // Comes before the removal, which may drop the last reference to the node.
    node->clearHighlight();
    m_nodes.remove(node->edoId());
    if (notify)
        emit selectionChanged();
    return true;
}

void SelectionSet::Clear(bool notify)
{
    if (m_nodes.isEmpty())
        return;
    for (const vgx::CRefPtr<EdoNode> &n : qAsConst(m_nodes))
        n->clearHighlight();
    m_nodes.clear();
    if (notify)
        emit selectionChanged();
}

// The pointers handed out hold no reference, so they are good only while something else keeps the
// nodes.
QHash<quint64, EdoNode *> SelectionSet::GetAllSelectedNodes() const
{
    QHash<quint64, EdoNode *> out;
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it)
        out.insert(it.key(), it.value().get());
    return out;
}

vgx::CBox3f SelectionSet::GetSelectNodesBox() const
{
    vgx::CBox3f box;
    for (const vgx::CRefPtr<EdoNode> &n : m_nodes)
        box.AddBox(n->GetBoundingBox());
    return box;
}
