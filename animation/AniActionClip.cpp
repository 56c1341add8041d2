#include "AniActionClip.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniNodeValues.h"
#include "Animations.h"
#include "KeyFrameCodecs.h"

namespace {

AniAction *createClip(int kind, uint32_t start, uint32_t end, bool loading)
{
    return loading ? new AniActionClip(kind) : new AniActionClip(kind, start, end);
}

const AniActionKindRegistration s_registration({AniKindGrow}, &createClip);

} // namespace

AniActionClip::AniActionClip(int aniType) : AniAction(aniType)
{
    m_holdBeforeFirst = true;
    m_holdAfterLast = false;
}

AniActionClip::AniActionClip(int aniType, uint32_t start, uint32_t end) : AniActionClip(aniType)
{
    m_mapKeyFrameData[start] = KeyFrame(start, Json::Value());
    m_mapKeyFrameData[end] = KeyFrame(end, Json::Value());
    setStartPos(0);
    setGrow(true);
    setDirection(vgx::CVec3f(0, 0, 1));
}

AniActionClip::~AniActionClip() = default;

AniAction *AniActionClip::clone() const
{
    return new AniActionClip(*this);
}

vgx::CVec3f AniActionClip::direction() const
{
    return parseVec3(firstKeyFrame().textValue("dir"));
}

bool AniActionClip::isGrow() const
{
    return firstKeyFrame().isGrow();
}

int AniActionClip::startPos() const
{
    return firstKeyFrame().intValue("startPos", 0);
}

void AniActionClip::setDirection(const vgx::CVec3f &dir)
{
    if (m_mapKeyFrameData.empty())
        return;
    KeyFrame first = firstKeyFrame();
    first.data["dir"] = formatVec3(dir);
    updateKeyFrame(startTime(), first, true, false);
}

void AniActionClip::setGrow(bool on)
{
    if (m_mapKeyFrameData.empty())
        return;
    KeyFrame first = firstKeyFrame();
    first.data["isGrow"] = on;
    updateKeyFrame(startTime(), first, true, false);
}

void AniActionClip::setStartPos(int value, bool preview)
{
    if (m_mapKeyFrameData.empty())
        return;
    KeyFrame first = firstKeyFrame();
    first.data["startPos"] = value;
    updateKeyFrame(startTime(), first, true, preview);
}

void AniActionClip::clipNode(const AniActionClip &action, vgx::CSceneNode *node, float ratio, const OrientedBox &box)
{
    // Elements without geometry are never cut.
    if (!node || !box.isValid())
        return;
    NodeMaterial &m = Animations::instance()->nodeMaterial(node);
    m.growKeyFrame = action.firstKeyFrame();
    m.growBoxes.push_back(box);
    m.growDirections.push_back(action.direction());
    m.growRatios.push_back(ratio);
}

bool AniActionClip::applyFrame(uint32_t t, float ratio, int, int)
{
    if (m_nodeSchedule.empty() || t < startTime()) {
        const OrientedBox box = animatedBox();
        for (const AniNodePtr &node : m_vecRelationNode)
            if (node)
                clipNode(*this, node.get(), ratio, box);
        return true;
    }
    visitNodeValues(*this, t, [&](const AniNodePtr &node, int stage) {
        clipNode(*this, node.get(), stage < 0 ? 0.0f : (stage > 0 ? 1.0f : ratio), animatedNodeBox(node));
    });
    return true;
}
