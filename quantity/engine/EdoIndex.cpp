/*
 * Walks the manager's elements floor by floor, then down through their children, and stores plain
 * pointers by id. The shared accessor compares unload generations on each call, so entries from
 * before an unload are dropped before the index is handed out.
 */
#include "EdoIndex.h"

#include <EdoManager.h>

EdoIndex::EdoIndex()
{
    fillEdoIndex();
}

void EdoIndex::rebuildAllEdoIndex()
{
    clear();
    fillEdoIndex();
}

void EdoIndex::fillEdoIndex()
{
    m_generation = EdoManager::unloadGeneration();
    EdoManager *manager = EdoManager::instance();
    if (!manager)
        return;
    const EdoManager::AllEdos &all = manager->getAllEdo();
    for (auto floor = all.cbegin(); floor != all.cend(); ++floor) {
        for (auto it = floor.value().cbegin(); it != floor.value().cend(); ++it) {
            Edo *edo = it.value();
            if (!edo)
                continue;
            insert(it.key(), edo);
            if (edo->getChildCount() > 0)
                addChildren(edo);
        }
    }
}

void EdoIndex::addChildren(Edo *edo)
{
    for (int i = 0; i < edo->getChildCount(); ++i) {
        Edo *child = edo->getChild(i);
        if (!child)
            continue;
        insert(child->edoID(), child);
        if (child->getChildCount() > 0)
            addChildren(child);
    }
}

void EdoIndex::refreshIfUnloaded()
{
    if (m_generation != EdoManager::unloadGeneration())
        rebuildAllEdoIndex();
}

EdoIndex &allEdoIndex()
{
    static EdoIndex index;
    // A rebuild empties this same object, so iterators and pointers taken from it must not be kept
    // across an unload.
    index.refreshIfUnloaded();
    return index;
}
