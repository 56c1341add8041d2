/*
 * Interpolates a transparency between the first and last key frame and merges it into each visited
 * node's material for the frame. applyFrame keeps the two end values until the key revision
 * changes, picks a value by the node's stage and hands it to fadeNode. Fades on the same node meet
 * there through the material's transparency and claim time, so the order in which they are applied
 * can decide the result.
 */
#include "AniActionFadeInOut.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniActionManager.h"
#include "AniNodeValues.h"
#include "Animations.h"

#include <cmath>

namespace {

AniAction *createFade(int kind, uint32_t start, uint32_t end, bool loading)
{
    if (kind == AniKindFadeIn)
        return loading ? new AniActionFadeIn(kind) : new AniActionFadeIn(kind, start, end);
    return loading ? new AniActionFadeOut(kind) : new AniActionFadeOut(kind, start, end);
}

const AniActionKindRegistration s_registration({AniKindFadeIn, AniKindFadeOut}, &createFade);

bool isPartial(int value)
{
    return value >= 1 && value <= 254;
}

} // namespace

AniActionFadeInOut::AniActionFadeInOut(int aniType) : AniAction(aniType)
{
    m_holdBeforeFirst = true;
    m_holdAfterLast = true;
}

AniActionFadeInOut::AniActionFadeInOut(int aniType, uint32_t start, uint32_t end, int startValue, int endValue)
    : AniActionFadeInOut(aniType)
{
    KeyFrame first(start, Json::Value(Json::objectValue)), last(end, Json::Value(Json::objectValue));
    first.setTransparency(startValue);
    last.setTransparency(endValue);
    m_mapKeyFrameData[start] = first;
    m_mapKeyFrameData[end] = last;
}

AniActionFadeInOut::~AniActionFadeInOut() = default;

AniAction *AniActionFadeInOut::clone() const
{
    return new AniActionFadeInOut(*this);
}

std::pair<int, int> AniActionFadeInOut::transparencies() const
{
    return {firstKeyFrame().transparency(), lastKeyFrame().transparency()};
}

void AniActionFadeInOut::setTransparencies(int start, int end, bool preview)
{
    if (m_mapKeyFrameData.empty())
        return;
    AniActionManager *doc = AniActionManager::instance();
    KeyFrame first = firstKeyFrame();
    first.setTransparency(start);
    const bool changedFirst = updateKeyFrame(startTime(), first, true, preview);
    // The second update joins the undo step that the first one opened. The earlier merging state
    // is put back at the end, so a caller that is already merging keeps its own step open.
    const bool merging = doc->isUndoMerging();
    if (changedFirst && !preview)
        doc->setUndoMerging(true);
    KeyFrame last = lastKeyFrame();
    last.setTransparency(end);
    updateKeyFrame(endTime(), last, true, preview);
    doc->setUndoMerging(merging);
}

void AniActionFadeInOut::fadeNode(const AniAction &action, vgx::CSceneNode *node, int a)
{
    NodeMaterial &r = Animations::instance()->nodeMaterial(node);
    const int32_t e = int32_t(action.endTime());
    if (!r.hasTransparency) {
        r.transparency = a;
        r.hasTransparency = true;
        r.claimTime = e;
        return;
    }
    const int c = r.transparency;
    // The new extreme value is dropped, but its end time still becomes the claim time. In the
    // opposite case below, a partial value replaces the extreme and the claim time stays as it
    // was.
    if (isPartial(c) && !isPartial(a)) {
        r.claimTime = e;
    } else if (isPartial(c) && isPartial(a)) {
        // Sums past 255 wrap round: 200 and 100 give 300, stored as 45. A sum of exactly 255 is
        // kept, and the next fade then meets it as an extreme value.
        const int sum = c + a;
        r.transparency = sum > 255 ? sum - 255 : sum;
    } else if (!isPartial(c) && isPartial(a)) {
        r.transparency = a;
    } else {
        const int64_t now = AniActionManager::instance()->currentTime();
        const int32_t t = r.claimTime;
        // With ends at 1000 and 3000, the fade ending at 3000 wins from 3000 on and the one ending
        // at 1000 wins up to 1000. Between the two neither branch applies, so the value that was
        // stored first stays.
        if (now >= e && now >= t) {
            if (e > t) {
                r.transparency = a;
                r.claimTime = e;
            }
        } else if (now <= e && now <= t) {
            if (e <= t) {
                r.transparency = a;
                r.claimTime = e;
            }
        }
    }
}

bool AniActionFadeInOut::applyFrame(uint32_t t, float ratio, int, int)
{
    if (m_mapKeyFrameData.empty())
        return true;
    if (m_transparenciesRevision != keyRevision()) {
        m_transparencies = transparencies();
        m_transparenciesRevision = keyRevision();
    }
    const auto &ends = m_transparencies;
    const int now = int(std::trunc(float(ends.second - ends.first) * ratio + float(ends.first)));
    visitNodeValues(*this, t, [&](const AniNodePtr &node, int stage) {
        fadeNode(*this, node.get(), stage < 0 ? ends.first : (stage > 0 ? ends.second : now));
    });
    return true;
}
