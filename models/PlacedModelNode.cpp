/*
 * Turns a record into an element and then into its scene node.
 */
#include "PlacedModelNode.h"

#include <EdoNode.h>
#include <MirelEdoManager.h>
#include <ViewerBase.h>

EdoNode *loadPlacedModelNode(ViewerBase *viewer, const QVTRecord &record)
{
    if (!viewer || record.isNull())
        return nullptr;
    auto *manager = static_cast<MirelEdoManager *>(MirelEdoManager::instance());
    Edo *edo = manager->addEdo(record);
    if (!edo)
        return nullptr;
    manager->loadMax3dGeometry(edo);
    auto *node = new EdoNode(edo);
    node->Tag().SetObjID(edo->id());
    viewer->getAllEdoNode()[edo->floor()][edo->id()] = node;
    // loadNode takes nodes grouped by chunk, so this single node travels in a one-entry hash under
    // its element's chunk id.
    ViewerBase::EdoNodeHash chunk;
    chunk.insert(edo->id(), node);
    viewer->loadNode({{edo->chunkID(), chunk}});
    return node;
}
