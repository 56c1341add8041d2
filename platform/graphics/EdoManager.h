#pragma once
#include "Edo.h"

#include <QHash>
#include <QList>

namespace vgx {
class CSceneNode;
}

// The elements of the open project by floor and id. The project's own
// manager derives from it, fills it in loadEdoRecord and is made the one
// instance (s_pSelf). The manager owns its elements.
class EdoManager
{
public:
    using FloorEdos = QHash<quint64, Edo *>;
    using AllEdos = QHash<quint64, FloorEdos>;

    static EdoManager *s_pSelf;
    static EdoManager *instance() { return s_pSelf; }

    EdoManager() = default;
    virtual ~EdoManager();
    EdoManager(const EdoManager &) = delete;
    EdoManager &operator=(const EdoManager &) = delete;

    // Reads the elements; the base has no store of its own and reads none.
    virtual void loadEdoRecord() {}
    // loadEdoRecord, unless it ran since the manager was made or cleared.
    void ensureLoaded();
    // Builds the graphic objects of the elements not loaded yet.
    virtual void loadGraphicObjects(AllEdos &edos);
    // The same for the given elements only (null entries skipped).
    void loadEdoGeometry(const QList<Edo *> &edos);
    // Builds the graphic object of one 3D-max element; the base builds none.
    virtual void loadMax3dGeometry(Edo *edo) { (void)edo; }

    // Takes over the element and files it under its floor and id (an
    // element filed there before is deleted).
    void addEdo(Edo *edo);
    Edo *getEdo(quint64 floor, quint64 id) const;
    // The element of an id on any floor.
    Edo *getEdo(quint64 id) const;
    AllEdos &getAllEdo() { return m_edos; }
    void clear();

    // Counts the unloads of element sets (a clear, a manager going, or
    // the project closing through notifyUnloaded), so that holders of
    // element pointers can tell when theirs are stale.
    static quint64 unloadGeneration();
    static void notifyUnloaded();

    // Graphic object of a placed model: the (shared) model node at the
    // identity placement.
    IGraphicObject *createMax3dGraphObj(quint64 id, vgx::CSceneNode *node);
    virtual void afterUpdate() {}

private:
    AllEdos m_edos;
    bool m_recordsRead = false;
};
