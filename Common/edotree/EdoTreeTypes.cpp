/*
 * Small lookups on the element manager for the tree code; a null manager or element counts as
 * nothing found.
 */
#include "EdoTreeTypes.h"

#include <EdoManager.h>

EdoManager *currentEdoManager()
{
    return EdoManager::instance();
}

bool edoHasSlice(const Edo *edo)
{
    return edo && !edo->getSliceEdos().isEmpty();
}

bool siteElementTypeIds(EdoManager *manager, quint64 siteId, QSet<UINT64> &typeIds)
{
    if (!manager)
        return false;
    const EdoManager::AllEdos &all = manager->getAllEdo();
    const auto site = all.constFind(siteId);
    if (site == all.constEnd())
        return false;
    // Adds to the caller's set without emptying it, so several sites can be gathered.
    for (const Edo *edo : *site)
        typeIds.insert(UINT64(edo->elementTypeID()));
    return true;
}
