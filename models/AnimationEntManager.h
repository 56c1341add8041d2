#pragma once
// Plays the key-frame animations that come with 3DS models on the scene
// nodes of those models. A viewport loads an entity per model it shows and
// calls update with its time on every tick; each action of the model's
// key-frame text becomes a track, and each update composes one transform
// per node from the tracks in ascending track id.
#include "AnimationActionRecord.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace vgx {
class CGroupNode;
}

class AnimationEntity;
class AnimationTrack;

class AnimationEntManager
{
public:
    AnimationEntManager();
    virtual ~AnimationEntManager();
    AnimationEntManager(const AnimationEntManager &) = delete;
    AnimationEntManager &operator=(const AnimationEntManager &) = delete;

    // The top-level actions of the model's key-frame text, each with its
    // children; empty when the file is missing, its header or version do
    // not match or it holds no complete action.
    static std::vector<AnimationActionRecord> readAnimationFile(quint64 modelFileId);
    static std::vector<AnimationActionRecord> readAnimationText(const QByteArray &text);
    // "<project folder>max3d_file/<id>/<id>.3ds.Animation".
    static QString animationFilePath(quint64 modelFileId);

    // Replaces whatever was loaded under the entity id by the model under
    // the group node with the animation of the model file. The model's
    // nodes are flattened (each visual node gets its world transform, its
    // ancestors the identity) and posed at time -1 (their base matrices).
    // A null group or a model without animation leaves no entity.
    void loadEntity(quint64 modelFileId, quint64 entityId, vgx::CGroupNode *group);
    // Stores the time; with apply every entity is posed at that time.
    void update(float time, bool apply);
    void remove(quint64 entityId);
    // The time last passed to update (-1 right after a load).
    float currentTime() const { return m_currentTime; }

    AnimationEntity *entity(quint64 entityId) const;
    const std::map<quint64, std::unique_ptr<AnimationEntity>> &entities() const { return m_entities; }
    const std::map<quint32, std::unique_ptr<AnimationTrack>> &tracks() const { return m_tracks; }

private:
    AnimationTrack *buildTrack(AnimationEntity *entity, const AnimationActionRecord &record, quint32 id,
                               bool group);

    std::map<quint32, std::unique_ptr<AnimationTrack>> m_tracks;
    quint32 m_nextTrack = 1;
    float m_currentTime = 0;
    std::map<quint64, std::unique_ptr<AnimationEntity>> m_entities;
};
