/*
 * Loads key-frame animations for models and poses their nodes over time. loadEntity reads the
 * actions, flattens the model's nodes into an entity and has buildTrack make one track per action
 * and child; update then passes the time to each entity. The manager owns both the entities and
 * the tracks, while the samplers that link the two belong to the entities. Removal therefore has
 * to separate tracks from samplers before either side is freed.
 */
#include "AnimationEntManager.h"

#include "AnimationEntity.h"
#include "AnimationSampler.h"
#include "AnimationTrack.h"

#include <vgx/CGroupNode.h>
#include <vgx/CNodeVisitor.h>
#include <vgx/CVisualNode.h>

#include <algorithm>

namespace {

// Visual nodes depth-first, children before their parent, hidden ones
// too; a shared group's content is read through.
void collectVisualNodes(vgx::CSceneNode *node, std::vector<vgx::CRefPtr<vgx::CSceneNode>> &out)
{
    class Collect : public vgx::CNodeVisitor
    {
    public:
        explicit Collect(std::vector<vgx::CRefPtr<vgx::CSceneNode>> &nodes) : CNodeVisitor(ALL_NODES), m_nodes(nodes) {}
        using CNodeVisitor::apply;
        void apply(vgx::CVisualNode &visual) override { m_nodes.emplace_back(&visual); }
        void apply(vgx::CRefGroupNode &group) override { traverse(group); }

    private:
        std::vector<vgx::CRefPtr<vgx::CSceneNode>> &m_nodes;
    };
    Collect(out).visit(node);
}

// A group with this many children would give its last child the next
// group's track id.
constexpr quint32 kMaxChildTracks = 99;

} // namespace

AnimationEntManager::AnimationEntManager() = default;

AnimationEntManager::~AnimationEntManager()
{
    // Samplers die with their entities, so each track is told to forget its sampler before the
    // tracks are destroyed in turn.
    m_entities.clear();
    for (auto &entry : m_tracks)
        entry.second->forgetSampler();
    m_tracks.clear();
}

AnimationEntity *AnimationEntManager::entity(quint64 entityId) const
{
    const auto it = m_entities.find(entityId);
    return it == m_entities.end() ? nullptr : it->second.get();
}

void AnimationEntManager::remove(quint64 entityId)
{
    const auto it = m_entities.find(entityId);
    if (it == m_entities.end())
        return;
    AnimationEntity *e = it->second.get();
    // Owners are copied out first, so that the loop below does not depend on the sampler map
    // staying unchanged while tracks detach.
    std::vector<AnimationTrack *> owners;
    for (const auto &entry : e->samplers())
        if (entry.second->owner())
            owners.push_back(entry.second->owner());
    for (AnimationTrack *track : owners) {
        const quint32 id = track->id();
        track->detach();
        const auto t = m_tracks.find(id);
        // Erases only if the id still leads to this very track and not to a later one.
        if (t != m_tracks.end() && t->second.get() == track)
            m_tracks.erase(t);
    }
    // Tracks of the entity that never got a sampler.
    for (auto t = m_tracks.begin(); t != m_tracks.end();)
        if (t->second->entity() == e) {
            t->second->detach();
            t = m_tracks.erase(t);
        } else {
            ++t;
        }
    // The entity goes last, because the tracks removed above refer to it.
    m_entities.erase(it);
}

AnimationTrack *AnimationEntManager::buildTrack(AnimationEntity *e, const AnimationActionRecord &record,
                                                quint32 id, bool group)
{
    std::vector<vgx::CRefPtr<vgx::CSceneNode>> nodes;
    // Indices refer to the entity's node list, which must be set before; those outside it are
    // skipped.
    const auto &list = e->nodeList();
    for (qint64 index : record.relatedElements)
        if (index >= 0 && index < qint64(list.size()))
            nodes.push_back(list[size_t(index)]);
    auto track = std::make_unique<AnimationTrack>(e);
    track->setNameAndTimes(record.name, int(record.startTime), int(record.endTime));
    track->setEnabled(record.enabled);
    track->setLoop(record.loop);
    track->setPingPong(record.pingPong);
    track->setNodes(nodes);
    track->setStartKeyFrame(record.startFrame);
    track->setEndKeyFrame(record.endFrame);
    track->setId(id);
    track->setGroup(group);
    track->setActionId(record.id);
    track->setRecord(record);
    // Comes after the setters, so that the track is built from the complete record.
    track->rebuild();
    AnimationTrack *raw = track.get();
    const auto old = m_tracks.find(id);
    // A track already under this id is detached before the assignment destroys it.
    if (old != m_tracks.end())
        old->second->detach();
    m_tracks[id] = std::move(track);
    return raw;
}

void AnimationEntManager::loadEntity(quint64 modelFileId, quint64 entityId, vgx::CGroupNode *group)
{
    // Comes before the checks, so a reload that finds no group or no animation still clears the
    // old entity.
    remove(entityId);
    if (!group)
        return;
    std::vector<AnimationActionRecord> records = readAnimationFile(modelFileId);
    if (records.empty())
        return;
    auto owned = std::make_unique<AnimationEntity>(entityId);
    AnimationEntity *e = owned.get();
    m_entities[entityId] = std::move(owned);

    std::vector<vgx::CRefPtr<vgx::CSceneNode>> nodes;
    collectVisualNodes(group, nodes);
    // Flatten: every node keeps its world placement as its own transform
    // and everything above it becomes the identity, so that a track's
    // transform acts in world space.
    std::vector<vgx::CMatrix4f> world;
    // All world matrices are read before any transform changes. With a parent moved by 10 and a
    // node by 5, the node's world offset is 15; read after the parent's reset it would be 5.
    world.reserve(nodes.size());
    for (const auto &node : nodes) {
        const vgx::CMatrix4f *m = node->GetAbsoluteTransform();
        world.push_back(m ? *m : vgx::CMatrix4f());
    }
    // The climb does not stop at the given group but goes on to the topmost parent.
    for (const auto &node : nodes)
        for (vgx::CSceneNode *up = node->GetParent(); up; up = up->GetParent())
            up->SetTransform(vgx::CMatrix4f());
    // Keys are the nodes' positions in the list: distinct within the
    // entity whatever the nodes' tags hold (other code keeps its own bits
    // in the tag's user value).
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->SetTransform(world[i]);
        // Must follow SetTransform, because addNode takes the node's current transform as its base
        // matrix.
        e->addNode(int(i), nodes[i].get());
    }
    e->setNodeList(nodes);

    // Ids are given out in this order and tracks are composed by ascending id, so actions that
    // start earlier multiply first. Stability keeps the reading order for equal start times.
    std::stable_sort(records.begin(), records.end(),
                     [](const AnimationActionRecord &a, const AnimationActionRecord &b) {
                         return a.startTime < b.startTime;
                     });
    for (const AnimationActionRecord &record : records) {
        const quint32 n = m_nextTrack;
        // The action numbered 3 gets track id 300 and its children 301 to 399; a hundredth child
        // would collide with 400 and is left out.
        AnimationTrack *parent = buildTrack(e, record, n * 100, record.isGroup);
        quint32 k = 0;
        for (const AnimationActionRecord &child : record.children) {
            if (++k > kMaxChildTracks)
                break;
            parent->addChild(buildTrack(e, child, n * 100 + k, false));
        }
        ++m_nextTrack;
    }
    // Leaves one number free between entities: after two actions with ids 100 and 200, the next
    // entity starts at 400.
    ++m_nextTrack;

    // Poses all loaded entities at -1, not only the new one, until the next update.
    update(-1.0f, true);
}

void AnimationEntManager::update(float time, bool apply)
{
    // Kept even when nothing is posed, so currentTime follows each call.
    m_currentTime = time;
    if (!apply)
        return;
    for (const auto &entry : m_entities)
        entry.second->update(time);
}
