/*
 * Blinks the related nodes by colouring them during the first half of a repeating period and
 * leaving them alone in the second. Colour and count live in the first key frame: the setters
 * rewrite it through updateKeyFrame, and applyFrame reads both back on each call.
 */
#include "AniActionTwinkle.h"

#include "AniActionColor.h"
#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniNodeValues.h"

#include <cmath>

namespace {

const char *const kColor = "color";
const char *const kTimes = "times";

AniAction *createTwinkle(int kind, uint32_t start, uint32_t end, bool loading)
{
    return loading ? new AniActionTwinkle(kind) : new AniActionTwinkle(kind, start, end);
}

const AniActionKindRegistration s_registration({AniKindTwinkle}, &createTwinkle);

} // namespace

AniActionTwinkle::AniActionTwinkle(int aniType) : AniAction(aniType)
{
    m_holdBeforeFirst = false;
    m_holdAfterLast = false;
}

AniActionTwinkle::AniActionTwinkle(int aniType, uint32_t start, uint32_t end) : AniActionTwinkle(aniType)
{
    KeyFrame first(start, Json::Value(Json::objectValue));
    first.setColor(kColor, vgx::CColor::Yellow);
    first.data[kTimes] = 2;
    // The end frame goes in first, so that when start equals end the frame with the colour and
    // count is the one that stays.
    m_mapKeyFrameData[end] = KeyFrame(end, Json::Value());
    m_mapKeyFrameData[start] = first;
}

AniActionTwinkle::~AniActionTwinkle() = default;

AniAction *AniActionTwinkle::clone() const
{
    return new AniActionTwinkle(*this);
}

vgx::CColor AniActionTwinkle::color() const
{
    return firstKeyFrame().color(kColor);
}

int AniActionTwinkle::times() const
{
    // A missing count reads as 0, which isOn treats as no blinking.
    return firstKeyFrame().intValue(kTimes, 0);
}

void AniActionTwinkle::setColor(const vgx::CColor &c)
{
    if (m_mapKeyFrameData.empty())
        return;
    // Edits a copy, so the frame's other values are kept.
    KeyFrame first = firstKeyFrame();
    first.setColor(kColor, c);
    updateKeyFrame(startTime(), first, true, false);
}

void AniActionTwinkle::setTimes(int count)
{
    if (m_mapKeyFrameData.empty())
        return;
    KeyFrame first = firstKeyFrame();
    first.data[kTimes] = count;
    updateKeyFrame(startTime(), first, true, false);
}

bool AniActionTwinkle::isOn(uint32_t t, uint32_t start, uint32_t end, int times)
{
    // Keeps the unsigned subtraction from wrapping and the division from meeting zero.
    if (times < 1 || end < start)
        return false;
    // Integer division: a span of 1000 with 3 blinks gives 333, so t = 166 is on, 167 is off and
    // 333 is on again. A span shorter than the count gives 0 and never shows.
    const float period = float((end - start) / uint32_t(times));
    if (!(period > 0))
        return false;
    return double(period) * 0.5 > std::fmod(double(t), double(period));
}

void AniActionTwinkle::twinkleNode(const AniAction &action, vgx::CSceneNode *node, const vgx::CColor &c)
{
    AniActionColor::colorNode(action, node, c);
}

bool AniActionTwinkle::applyFrame(uint32_t t, float, int, int)
{
    if (!isOn(t, startTime(), endTime(), times()))
        return true;
    const vgx::CColor c = color();
    if (m_nodeSchedule.empty() || t < startTime()) {
        for (const AniNodePtr &node : m_vecRelationNode)
            if (node)
                twinkleNode(*this, node.get(), c);
        return true;
    }
    // From the start time on, a schedule lets just the running entry blink; a null entry colours
    // nothing.
    const uint32_t running = runningNodeIndex(*this, t);
    uint32_t i = 0;
    for (const auto &entry : m_nodeSchedule) {
        if (i++ == running && entry.second)
            twinkleNode(*this, entry.second.get(), c);
    }
    return true;
}
