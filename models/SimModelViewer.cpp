#include "SimModelViewer.h"

#include <MirelEdoManager.h>

#include <vgx/CScene.h>

SimModelViewer::SimModelViewer(QWidget *parent) : ModelViewer(parent) {}

SimModelViewer::~SimModelViewer() = default;

vgx::CRefGroupNode *SimModelViewer::modelFileGroupNode(quint64 uniqueId)
{
    if (uniqueId == 0)
        return nullptr;
    auto &cache = placedModelGroups();
    const auto cached = cache.constFind(uniqueId);
    if (cached != cache.cend())
        return cached->get();
    auto *manager = static_cast<MirelEdoManager *>(MirelEdoManager::instance());
    vgx::CSceneNode *model = manager->modelFileNode(uniqueId);
    if (!model)
        return nullptr;
    // The element manager's model is shared by every viewer and by the
    // placed copies. Key-frame playback flattens and poses the nodes it
    // plays, and the placement marks its preview's nodes as temporary, so
    // this viewer plays a copy of its own (sharing the model's geometry).
    vgx::CRefPtr<vgx::CSceneNode> copy(ViewerBase::copyModelTree(model));
    vgx::CRefPtr<vgx::CGroupNode> group(dynamic_cast<vgx::CGroupNode *>(copy.get()));
    if (!group)
        return nullptr;
    vgx::CRefPtr<vgx::CRefGroupNode> node(new vgx::CRefGroupNode(group.get()));
    m_animation.loadEntity(uniqueId, uniqueId, node.get());
    if (vgx::CScene *scene = viewer()->Scene())
        scene->GetRootNode()->AddChild(node.get());
    cache.insert(uniqueId, node);
    setDirty();
    return node.get();
}

void SimModelViewer::animationTick(float time)
{
    m_animation.update(time, true);
    setDirty();
}
