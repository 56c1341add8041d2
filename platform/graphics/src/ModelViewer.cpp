#include "ModelViewer.h"

#include "Edo.h"
#include "EdoNode.h"
#include "SelectionSet.h"

#include <vgx/CViewer.h>

namespace {

bool notPlaced(quint64 floor)
{
    return floor != kPlacedModelFloor;
}

// Type and system tests shared by the floor and segment filters.
bool ofTypesAndSystems(const Edo *edo, const QSet<quint64> &types, const QSet<quint64> &systems)
{
    return edo && types.contains(quint64(edo->elementTypeID()))
           && (systems.isEmpty() || systems.contains(edo->systemID()));
}

} // namespace

ModelViewer::ModelViewer(QWidget *parent) : ViewerBase(parent) {}

ModelViewer::~ModelViewer() = default;

void ModelViewer::forEachNode(const std::function<void(EdoNode *)> &f)
{
    for (const EdoNodeHash &floor : qAsConst(getAllEdoNode()))
        for (EdoNode *node : floor)
            if (node)
                f(node);
}

// A slice stands in for its whole element while slices are shown; a whole
// element with slice nodes is then left out.
bool ModelViewer::sliceAllowed(const Edo *edo) const
{
    if (!edo)
        return true;
    if (edo->isSlice())
        return isShowSliceEdo();
    if (!isShowSliceEdo() || !edo->hasSlice())
        return true;
    for (const Edo *slice : edo->getSliceEdos())
        if (slice && getEdoNode(slice->floor(), slice->id()))
            return false;
    return true;
}

void ModelViewer::filterNodes(const Governs &governs, const Matches &matches, bool exclusive)
{
    const EdoNodeTable &table = getAllEdoNode();
    for (auto floor = table.begin(); floor != table.end(); ++floor) {
        if (!governs(floor.key()))
            continue;
        for (auto it = floor.value().begin(); it != floor.value().end(); ++it) {
            EdoNode *node = it.value();
            if (!node)
                continue;
            const Edo *edo = node->getEdo();
            if (matches(it.key(), edo) && sliceAllowed(edo))
                node->SetVisible(true);
            else if (exclusive)
                node->SetVisible(false);
        }
    }
    setDirty();
}

void ModelViewer::filterPrimary(const IdSet &floors, const IdSet &types, const IdSet &systems, bool exclusive,
                                ModelViewer *linked)
{
    filterNodes(notPlaced,
                [&](quint64, const Edo *edo) {
                    return edo && floors.contains(edo->floor()) && ofTypesAndSystems(edo, types, systems);
                },
                exclusive);
    if (linked && linked != this)
        linked->filterPrimary(floors, types, systems, exclusive);
}

void ModelViewer::filterPrimary(const IdSet &floors, const IdSet &types, ModelViewer *linked, bool exclusive)
{
    filterPrimary(floors, types, IdSet(), exclusive, linked);
}

void ModelViewer::filterPrimary(const IdSet &ids, bool exclusive)
{
    filterNodes([](quint64) { return true; }, [&](quint64 id, const Edo *) { return ids.contains(id); },
                exclusive);
}

void ModelViewer::filterPrimaryBySegment(const IdSet &segments, const IdSet &types, const IdSet &systems,
                                         bool exclusive)
{
    // A whole element shown for its slices is in every segment of theirs:
    // always while slices are hidden, and while they are shown when its
    // slices have no nodes here (sliceAllowed leaves out the others).
    auto inSegments = [&](const Edo *edo) {
        if (segments.contains(edo->segmentID()))
            return true;
        if (edo->isSlice())
            return false;
        for (const Edo *slice : edo->getSliceEdos())
            if (slice && segments.contains(slice->segmentID()))
                return true;
        return false;
    };
    filterNodes(notPlaced,
                [&](quint64, const Edo *edo) { return ofTypesAndSystems(edo, types, systems) && inSegments(edo); },
                exclusive);
}

void ModelViewer::filterPrimaryByMax3d(const IdSet &ids, bool exclusive)
{
    filterNodes([](quint64 floor) { return floor == kPlacedModelFloor; },
                [&](quint64 id, const Edo *) { return ids.contains(id); }, exclusive);
}

void ModelViewer::setEdosVisible(const IdSet &ids, bool visible, bool exclusive)
{
    forEachNode([&](EdoNode *node) {
        if (ids.contains(node->edoId()))
            node->SetVisible(visible);
        else if (exclusive)
            node->SetVisible(!visible);
    });
    setDirty();
}

void ModelViewer::setTransparency(const IdSet &ids, int alpha)
{
    for (EdoNode *node : getEdosFromIds(ids))
        node->setTransparency(alpha);
    setDirty();
}

// Only see-through nodes are visited: first where this viewer files them,
// then, for nodes found there under another key or not at all, one walk.
// keep: a filed node that stays as it is.
void ModelViewer::clearTransparencyExcept(const std::function<bool(EdoNode *)> &keep)
{
    const QList<EdoNode *> seeThrough = EdoNode::seeThroughNodes().values();
    QSet<EdoNode *> unfiled;
    for (EdoNode *node : seeThrough) {
        const Edo *edo = node->getEdo();
        if (getEdoNode(edo ? edo->floor() : 0, node->edoId()) != node)
            unfiled.insert(node);
        else if (!keep || !keep(node))
            node->setTransparency(255);
    }
    if (!unfiled.isEmpty())
        forEachNode([&](EdoNode *node) {
            if (node->transparency() < 255 && unfiled.contains(node))
                node->setTransparency(255);
        });
}

void ModelViewer::clearAllTransparency()
{
    clearTransparencyExcept(nullptr);
    setDirty();
}

// Showing the schedule state again changes few nodes: those already at
// alpha keep their laid looks instead of being cleared and laid again.
void ModelViewer::setOnlyTransparent(const QList<IdSet> &groups, int alpha)
{
    const auto inGroups = [&groups](quint64 id) {
        for (const IdSet &group : groups)
            if (group.contains(id))
                return true;
        return false;
    };
    clearTransparencyExcept([&](EdoNode *node) { return node->showsTransparency(alpha) && inGroups(node->edoId()); });
    // The nodes are filed by element id: one walk, whatever the groups' sizes.
    bool any = false;
    for (const IdSet &group : groups)
        any = any || !group.isEmpty();
    if (any)
        for (const EdoNodeHash &floor : qAsConst(getAllEdoNode()))
            for (auto it = floor.begin(); it != floor.end(); ++it)
                if (EdoNode *node = it.value())
                    if (inGroups(it.key()) && !node->showsTransparency(alpha))
                        node->setTransparency(alpha);
    setDirty();
}

void ModelViewer::clearAllTempStateSet()
{
    forEachNode([](EdoNode *node) {
        if (node->tempStateSet())
            node->restoreStateSet();
    });
    setDirty();
}

void ModelViewer::highlightNodes(const QList<EdoNode *> &nodes, bool append, bool zoomTo)
{
    SelectionSet *selection = getSelectionSet();
    if (!append)
        selection->Clear(false);
    vgx::CBox3f box;
    for (EdoNode *node : nodes) {
        selection->AddNode(node, false);
        box.AddBox(node->GetBoundingBox());
    }
    if (zoomTo && box.IsValid())
        viewer()->ZoomToBox(box);
    setDirty();
}

void ModelViewer::highlightEdos(const QHash<quint64, IdSet> &floorIds, bool append, bool zoomTo)
{
    QList<EdoNode *> nodes;
    for (auto floor = floorIds.begin(); floor != floorIds.end(); ++floor)
        for (quint64 id : floor.value())
            if (EdoNode *node = getEdoNode(floor.key(), id))
                nodes.append(node);
    highlightNodes(nodes, append, zoomTo);
}

void ModelViewer::highlightEdos(const IdSet &ids, bool append, bool zoomTo)
{
    highlightNodes(getEdosFromIds(ids).values(), append, zoomTo);
}
