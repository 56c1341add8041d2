/*
 * Keeps the elements in a table by floor and then element id, and owns them: addEdo and clear
 * delete what they push out. Records are read on the first ensureLoaded after construction or a
 * clear, while geometry is made separately, for elements whose isLoad is still false. Each clear
 * also moves on an unload counter shared by the whole process.
 */
#include "EdoManager.h"

#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

namespace {

class Max3dGraphicObject : public IGraphicObject
{
public:
    Max3dGraphicObject(quint64 id, vgx::CSceneNode *node) : m_id(id), m_node(node) {}
    vgx::CSceneNode *GetNode() const override { return m_node.get(); }
    vgx::CMatrix4d GetPlacement(int) const override { return m_placement; }
    void SetTransformation(const vgx::CMatrix4d &placement) override { m_placement = placement; }
    uint64_t GetId() const override { return m_id; }

private:
    quint64 m_id;
    vgx::CRefPtr<vgx::CSceneNode> m_node;
    vgx::CMatrix4d m_placement;
};

} // namespace

EdoManager *EdoManager::s_pSelf = nullptr;

namespace {
quint64 s_unloadGeneration = 0;
}

quint64 EdoManager::unloadGeneration()
{
    return s_unloadGeneration;
}

void EdoManager::notifyUnloaded()
{
    ++s_unloadGeneration;
}

EdoManager::~EdoManager()
{
    clear();
    if (s_pSelf == this)
        s_pSelf = nullptr;
}

void EdoManager::ensureLoaded()
{
    if (m_recordsRead)
        return;
    // Set before the read, so that an ensureLoaded reached from within loadEdoRecord returns at
    // once instead of recursing.
    m_recordsRead = true;
    loadEdoRecord();
}

void EdoManager::loadGraphicObjects(AllEdos &edos)
{
    for (FloorEdos &floor : edos)
        for (Edo *edo : floor)
            if (edo && !edo->isLoad())
                loadMax3dGeometry(edo);
}

void EdoManager::loadEdoGeometry(const QList<Edo *> &edos)
{
    for (Edo *edo : edos)
        if (edo && !edo->isLoad())
            loadMax3dGeometry(edo);
}

void EdoManager::addEdo(Edo *edo)
{
    if (!edo)
        return;
    Edo *&slot = m_edos[edo->floor()][edo->id()];
    // Filing the same pointer again must not delete it; a different element under the same floor
    // and id is deleted, and pointers to it dangle.
    if (slot != edo)
        delete slot;
    slot = edo;
}

Edo *EdoManager::getEdo(quint64 floor, quint64 id) const
{
    return m_edos.value(floor).value(id, nullptr);
}

Edo *EdoManager::getEdo(quint64 id) const
{
    // Ids are looked up floor by floor: if two floors hold the id, the first one met wins.
    for (const FloorEdos &floor : m_edos)
        if (Edo *e = floor.value(id, nullptr))
            return e;
    return nullptr;
}

void EdoManager::clear()
{
    for (FloorEdos &floor : m_edos)
        qDeleteAll(floor);
    m_edos.clear();
    m_recordsRead = false;
    notifyUnloaded();
}

IGraphicObject *EdoManager::createMax3dGraphObj(quint64 id, vgx::CSceneNode *node)
{
    return node ? new Max3dGraphicObject(id, node) : nullptr;
}
