/*
 * Moves elements along a direction by a triangle wave computed from the absolute time. Rate,
 * amplitude and direction are stored as members of the first key frame: the getters fall back to
 * 3, 20 and +z, and the setters rewrite that frame through writeFirst. applyFrame turns the offset
 * into a matrix and composes it onto all related nodes, or, with a node schedule, onto the one
 * node whose turn it is.
 */
#include "AniActionJitter.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "Animations.h"
#include "KeyFrameCodecs.h"
#include "TransformMath.h"

#include <cmath>

namespace {

const char *const kRate = "rate";
const char *const kAmplitude = "amplitude";
const char *const kDir = "dir";

AniAction *createJitter(int kind, uint32_t start, uint32_t end, bool loading)
{
    return loading ? new AniActionJitter(kind) : new AniActionJitter(kind, start, end);
}

const AniActionKindRegistration s_registration({AniKindJitter}, &createJitter);

} // namespace

AniActionJitter::AniActionJitter(int aniType) : AniActionTransfrom(aniType)
{
    m_holdBeforeFirst = false;
    m_holdAfterLast = false;
}

AniActionJitter::AniActionJitter(int aniType, uint32_t start, uint32_t end) : AniActionJitter(aniType)
{
    TransformKey key;
    initTransformKey(key, true);
    key.time = end;
    KeyFrame last;
    key.toKeyFrame(last);
    m_mapKeyFrameData[end] = last;
    key.time = start;
    KeyFrame first;
    key.toKeyFrame(first);
    first.data[kRate] = 3;
    first.data[kAmplitude] = 20;
    first.data[kDir] = formatVec3(vgx::CVec3f(0, 0, 1));
    // Stored after the end frame, so if start equals end the frame that carries the settings is
    // the one that remains.
    m_mapKeyFrameData[start] = first;
}

AniActionJitter::~AniActionJitter() = default;

AniAction *AniActionJitter::clone() const
{
    return new AniActionJitter(*this);
}

unsigned AniActionJitter::rate() const
{
    const KeyFrame &first = firstKeyFrame();
    // A rate that cannot be read as an unsigned number, such as a negative one, counts as missing
    // and gives 3.
    return first.has(kRate) && first.data[kRate].isConvertibleTo(Json::uintValue) ? first.data[kRate].asUInt() : 3u;
}

int AniActionJitter::amplitude() const
{
    return firstKeyFrame().intValue(kAmplitude, 20);
}

vgx::CVec3f AniActionJitter::dir() const
{
    const KeyFrame &first = firstKeyFrame();
    return first.has(kDir) ? parseVec3(first.textValue(kDir)) : vgx::CVec3f(0, 0, 1);
}

void AniActionJitter::writeFirst(const char *key, const Json::Value &value, bool preview)
{
    if (m_mapKeyFrameData.empty())
        return;
    // Editing a copy of the whole frame keeps its other settings and its transform when one member
    // is replaced.
    KeyFrame first = firstKeyFrame();
    first.data[key] = value;
    updateKeyFrame(startTime(), first, true, preview);
}

void AniActionJitter::setRate(unsigned rate, bool preview)
{
    writeFirst(kRate, Json::Value(Json::UInt(rate)), preview);
}

void AniActionJitter::setAmplitude(int amplitude)
{
    writeFirst(kAmplitude, Json::Value(amplitude), false);
}

void AniActionJitter::setDir(const vgx::CVec3f &dir)
{
    writeFirst(kDir, Json::Value(formatVec3(dir)), false);
}

vgx::CVec3f AniActionJitter::offsetAt(uint32_t t, unsigned rate, int amplitude, const vgx::CVec3f &dir)
{
    if (rate == 0 || amplitude <= 0)
        return vgx::CVec3f(0, 0, 0);
    // At rate 4 the period is 250 ms and each half 125 ms. With amplitude 20, t = 50 lies in the
    // rising half and gives 0.4 * 20 = 8; t = 175 lies in the falling half and gives 0.6 * 20 =
    // 12. The factor stays within 0 to 1, so the offset does not swing to the opposite side of
    // dir.
    const double period = 1000.0 / rate;
    const double d = std::fmod(double(t), period), e = std::fmod(double(t), period / 2);
    const float u = float(e / (period / 2));
    return dir * (float(amplitude) * (d < period / 2 ? u : 1.0f - u));
}

bool AniActionJitter::applyFrame(uint32_t t, float, int, int)
{
    const unsigned r = rate();
    const int a = amplitude();
    if (r == 0 || a <= 0)
        return true;
    const vgx::CVec3f offset = offsetAt(t, r, a, dir());
    const OrientedBox box = animatedBox();
    const vgx::CVec3f c = box.isValid() ? box.center() : vgx::CVec3f(0, 0, 0);
    TransformKey k;
    initTransformKey(k, true);
    // The box centre enters the two positions with opposite signs, so it cancels out while the
    // axes are unrotated and the plain offset is left. An invalid box uses the origin instead.
    k.pivot.position = offset + c;
    k.locationTransform.position = -c;
    const vgx::CMatrix4f m = AniMath::frameMatrix(k.locationTransform) * AniMath::frameMatrix(k.pivot);
    Animations *compositor = Animations::instance();
    // Times before the start are handled here, which also keeps the unsigned subtraction of the
    // start time below from wrapping.
    if (m_nodeSchedule.empty() || t < startTime()) {
        for (const AniNodePtr &node : m_vecRelationNode)
            if (node)
                compositor->composeTransform(aniObjectId(node.get()), m);
        return true;
    }
    const std::vector<TransformKey> &s = samples();
    if (s.empty())
        return true;
    const vgx::CMatrix4f done = actionMatrix(s.back()), waiting = actionMatrix(s.front());
    // Scheduled nodes take turns of m_cycle each. With start 1000, cycle 500 and t = 2100, n is
    // 1100 / 500 = 2: entries 0 and 1 get the last sample's matrix, entry 2 shakes and later ones
    // get the first sample's. A cycle of 0 keeps the turn at entry 0.
    const uint32_t n = m_cycle > 0 ? (t - startTime()) / uint32_t(m_cycle) : 0;
    uint32_t i = 0;
    for (const auto &entry : m_nodeSchedule) {
        if (entry.second)
            compositor->composeTransform(aniObjectId(entry.second.get()), i < n ? done : (i == n ? m : waiting));
        // Null entries are counted too, so they use up their turn and the entries after them keep
        // their place.
        ++i;
    }
    return true;
}
