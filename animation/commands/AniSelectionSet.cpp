/*
 * Keeps the selected scene nodes and one hover node, and shows both by swapping the state sets of
 * their renderables. A node's own state sets are recorded with AniActionManager before a highlight
 * goes on, and restoreLook puts that record back. The list methods run the single-node ones
 * silently and then emit one signal; removals also re-apply the document, because a restored look
 * knows nothing of the actions running at this time. Adding or removing first drops the hover, so
 * the two highlights are not stacked on one node.
 */
#include "AniSelectionSet.h"

#include <AniActionManager.h>

#include <vgx/CColor.h>
#include <vgx/CRenderable.h>
#include <vgx/CStateSet.h>
#include <vgx/CVisualNode.h>

#include <algorithm>

namespace {

// One look for every selected renderable, kept for the whole run.
vgx::CStateSet *selectionStateSet()
{
    // Built on the first call; the static reference keeps the object alive, so the raw pointer
    // returned below stays valid however many renderables let go of it.
    static vgx::CRefPtr<vgx::CStateSet> look = [] {
        vgx::CRefPtr<vgx::CStateSet> s(new vgx::CStateSet);
        s->SetDiffuse(vgx::CColor(0, 0, 255, 100));
        s->SetAmbient(vgx::CColor(0, 0, 255));
        s->SetPolygonOffset(0.1f, 1.0f);
        s->SetPolygonOffsetEnabled(true);
        s->SetFaceMode(vgx::FACE_BOTH);
        s->SetLightModelTwoSided(false);
        s->SetSceneBlending(vgx::BLEND_OPAQUE);
        s->SetDepthTestEnabled(true);
        s->SetDepthWriteEnabled(false);
        return s;
    }();
    return look.get();
}

// The element's own look, orange; translucency is kept up to alpha 100.
vgx::CStateSet *hoverStateSet(const vgx::CStateSet *own)
{
    // The colours go on a clone, so the state set passed in stays as it was.
    vgx::CStateSet *s = own->Clone();
    vgx::CColor orange = vgx::CColor::Orange;
    // An alpha of 255 becomes 100, one of 40 stays 40.
    orange.a = std::min<uint8_t>(s->GetDiffuse().a, 100);
    s->SetAmbient(orange);
    s->SetDiffuse(orange);
    s->SetSceneBlending(vgx::BLEND_OPAQUE);
    s->SetDepthTestEnabled(true);
    s->SetDepthWriteEnabled(false);
    s->SetAlphaTestFunction(vgx::CMP_ALWAYS);
    return s;
}

quint64 objectIdOf(const vgx::CSceneNode *node) { return node->Tag().GetObjID(); }

void reapplyWithoutCamera()
{
    AniActionManager *doc = AniActionManager::instance();
    doc->applyAt(doc->currentTime(), true, false);
}

} // namespace

// A new look marks the scene for redrawing by itself; marking the node
// dirty as well would count as a change of shape and rebuild the pick
// structures on the next mouse move.

AniSelectionSet::AniSelectionSet(QObject *parent) : QObject(parent) {}

AniSelectionSet::~AniSelectionSet() = default;

void AniSelectionSet::addNode(CSceneNodePtr node, bool emitSignal)
{
    // Must come first: if this very node is hovered, its own look is back on before it is recorded
    // and turned blue.
    setHoverNode(nullptr);
    if (!node || m_selection.contains(objectIdOf(node.get())))
        return;
    m_selection.insert(objectIdOf(node.get()), node);
    // Recording has to precede the loop, which overwrites the state sets. Renderables without one
    // are skipped.
    AniActionManager::instance()->saveOriginalStateSets(node.get());
    if (auto *visual = dynamic_cast<vgx::CVisualNode *>(node.get())) {
        for (int i = 0; i < visual->GetRenderableCount(); ++i) {
            vgx::CRenderable *r = visual->GetRenderable(i);
            if (r && r->GetStateSet())
                r->SetStateSet(selectionStateSet());
        }
    }
    if (emitSignal)
        emit sigSelectChanged();
}

void AniSelectionSet::addNodes(QVector<CSceneNodePtr> nodes)
{
    if (nodes.isEmpty())
        return;
    for (const CSceneNodePtr &node : nodes)
        addNode(node, false);
    emit sigSelectChanged();
}

void AniSelectionSet::restoreLook(vgx::CSceneNode *node)
{
    auto *visual = dynamic_cast<vgx::CVisualNode *>(node);
    if (!visual)
        return;
    const std::vector<vgx::CRefPtr<vgx::CStateSet>> own = AniActionManager::instance()->originalStateSets(node);
    // The record is matched to the renderables by index, so with 3 recorded and 4 present the node
    // keeps the look it has.
    if (own.empty() || int(own.size()) != visual->GetRenderableCount())
        return;
    for (int i = 0; i < visual->GetRenderableCount(); ++i)
        if (vgx::CRenderable *r = visual->GetRenderable(i); r && own[size_t(i)])
            r->SetStateSet(own[size_t(i)].get());
}

void AniSelectionSet::removeNode(CSceneNodePtr node, bool emitAndApply)
{
    setHoverNode(nullptr);
    if (!node || m_selection.isEmpty() || !m_selection.contains(objectIdOf(node.get())))
        return;
    // The parameter is a counted copy, so the node outlives its entry in the hash.
    m_selection.remove(objectIdOf(node.get()));
    restoreLook(node.get());
    if (emitAndApply) {
        emit sigSelectChanged();
        reapplyWithoutCamera();
    }
}

void AniSelectionSet::removeNodes(QVector<CSceneNodePtr> nodes)
{
    if (nodes.isEmpty() || m_selection.isEmpty())
        return;
    for (const CSceneNodePtr &node : nodes)
        removeNode(node, false);
    emit sigSelectChanged();
    reapplyWithoutCamera();
}

void AniSelectionSet::clear()
{
    if (m_selection.isEmpty())
        return;
    // Each removal invalidates iterators, so the first entry is fetched anew. The loop ends only
    // if a node's tag id still equals the key it was stored under.
    while (!m_selection.isEmpty())
        removeNode(m_selection.begin().value(), false);
    m_hover = nullptr;
    m_selection.clear();
    emit sigSelectChanged();
    reapplyWithoutCamera();
}

void AniSelectionSet::setHoverNode(CSceneNodePtr node)
{
    if (m_hover && m_hover != node) {
        // A hover node that is also selected keeps the blue look; there is no orange to take off.
        if (!m_selection.contains(objectIdOf(m_hover.get()))) {
            restoreLook(m_hover.get());
            reapplyWithoutCamera();
        }
        m_hover = nullptr;
    }
    // Moving within one element ends here, so the orange look is not cloned from itself.
    if (m_hover == node)
        return;
    m_hover = node;
    if (!node || m_selection.contains(objectIdOf(node.get())))
        return;
    AniActionManager::instance()->saveOriginalStateSets(node.get());
    if (auto *visual = dynamic_cast<vgx::CVisualNode *>(node.get())) {
        for (int i = 0; i < visual->GetRenderableCount(); ++i) {
            vgx::CRenderable *r = visual->GetRenderable(i);
            if (r && r->GetStateSet()) {
                vgx::CRefPtr<vgx::CStateSet> look(hoverStateSet(r->GetStateSet()));
                r->SetStateSet(look.get());
            }
        }
    }
}

QVector<CSceneNodePtr> AniSelectionSet::selectedNodes() const
{
    QVector<CSceneNodePtr> nodes;
    nodes.reserve(m_selection.size());
    for (const CSceneNodePtr &node : m_selection)
        nodes.append(node);
    return nodes;
}

QVector<quint64> AniSelectionSet::selectedIds() const
{
    // QHash has no fixed order; sorting gives the same list for the same selection.
    QVector<quint64> ids = m_selection.keys().toVector();
    std::sort(ids.begin(), ids.end());
    return ids;
}

void AniSelectionSet::addIds(const QVector<quint64> &ids)
{
    QVector<CSceneNodePtr> nodes;
    for (quint64 id : ids)
        if (vgx::CSceneNode *node = AniActionManager::instance()->nodeById(uint32_t(id)))
            nodes.append(CSceneNodePtr(node));
    addNodes(nodes);
}

void AniSelectionSet::removeIds(const QVector<quint64> &ids)
{
    QVector<CSceneNodePtr> nodes;
    // Looked up in the selection and not in the document, so ids that are not selected drop out.
    for (quint64 id : ids)
        if (auto it = m_selection.constFind(id); it != m_selection.constEnd())
            nodes.append(it.value());
    removeNodes(nodes);
}
