/*
 * Stores the id of a target node and has the document manager rebuild its follow links whenever
 * the action changes or is detached. The per-frame methods just return true, as the motion comes
 * from those links.
 */
#include "AniActionFollow.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniActionManager.h"
#include "AniJsonMembers.h"

namespace {

AniAction *createFollow(int kind, uint32_t start, uint32_t end, bool loading)
{
    return loading ? new AniActionFollow(kind) : new AniActionFollow(kind, start, end);
}

const AniActionKindRegistration s_registration({AniKindFollow}, &createFollow);

} // namespace

AniActionFollow::AniActionFollow(int aniType) : AniAction(aniType) {}

AniActionFollow::AniActionFollow(int aniType, uint32_t start, uint32_t end) : AniActionFollow(aniType)
{
    m_mapKeyFrameData[start] = KeyFrame(start, Json::Value());
    m_mapKeyFrameData[end] = KeyFrame(end, Json::Value());
}

AniActionFollow::~AniActionFollow() = default;

AniAction *AniActionFollow::clone() const
{
    return new AniActionFollow(*this);
}

void AniActionFollow::fromJson(const Json::Value &object)
{
    AniAction::fromJson(object);
    // For an object of the older layout the base call above has read a converted copy, while the
    // target id is still taken from the original here. A missing id reads as 0, not as the -1 of a
    // new action.
    const char *key = object.isMember("m_followTargetNodeId") ? "m_followTargetNodeId" : "followTargetNodeId";
    m_nTargetNodeId = object.isMember(key) ? object[key].asInt() : 0;
}

void AniActionFollow::writeMembers(AniJsonMembers &out) const
{
    AniAction::writeMembers(out);
    out.integer("followTargetNodeId", m_nTargetNodeId);
}

bool AniActionFollow::applyFrame(uint32_t, float, int, int)
{
    return true;
}

bool AniActionFollow::update(uint32_t)
{
    return true;
}

void AniActionFollow::changed(bool reapply)
{
    AniActionManager::instance()->rebuildFollowLinks();
    AniAction::changed(reapply);
}

void AniActionFollow::detachFromView()
{
    AniActionManager::instance()->rebuildFollowLinks();
}

void AniActionFollow::setTargetNodeId(int id)
{
    if (id == m_nTargetNodeId)
        return;
    record();
    m_nTargetNodeId = id;
    // The override above rebuilds the links from this action, so the new id has to be assigned
    // before this call.
    changed(true);
}
