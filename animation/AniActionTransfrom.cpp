/*
 * Turns stored transform key frames into matrices and hands them to the compositor, one per node.
 * decodeKeys() parses the stored keys, rebuildSamples() derives from them the samples, prepared
 * rotations, initial heading and random start keys, and applyFrame() interpolates between samples.
 * Edits are written to the key frames and end in changed(), which rebuilds; readers call
 * ensureSamples(), which fills the samples on first need. applyFrame() moves all nodes together or
 * one after another by m_nodeSchedule, with m_vecOrder choosing the channels each node plays on
 * its own. Some methods swap members for the length of a call and put them back.
 */
#include "AniActionTransfrom.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniActionManager.h"
#include "AniJsonMembers.h"
#include "AniDriver.h"
#include "Animations.h"
#include "KeyFrameCodecs.h"
#include "KRVCommon.h"
#include "Prefetch.h"
#include "TransformMath.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using vgx::CMatrix4f;
using vgx::CVec3f;

namespace {

const CVec3f kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

TransformKey decodeKey(const KeyFrame &frame)
{
    TransformKey k;
    initTransformKey(k, true);
    k.fromKeyFrame(frame);
    return k;
}

// The stored members a transform key is decoded from.
const char *const kDecodedMembers[3] = {"pivot", "locationTransform", "scale"};

// The member when it is absent or text (the forms a decoded key can be
// matched against); false for any other type.
bool textMember(const KeyFrame &frame, const char *name, bool &present, const char *&begin, const char *&end)
{
    const Json::Value *v = frame.data.isObject() ? frame.data.find(name, name + std::strlen(name)) : nullptr;
    present = v != nullptr;
    begin = end = nullptr;
    return !v || (v->isString() && v->getString(&begin, &end));
}

const Json::Value &rotateAngleMember(const KeyFrame &frame)
{
    static const Json::Value absent;
    static const char key[] = "rotateAngle";
    // sizeof counts the closing zero, so 12 - 1 passes the eleven characters of the name. An
    // absent member yields a null value and so compares equal to a stored null.
    const Json::Value *v = frame.data.isObject() ? frame.data.find(key, key + sizeof key - 1) : nullptr;
    return v ? *v : absent;
}

CVec3f normalized(const CVec3f &v)
{
    CVec3f r = v;
    const float l = r.Length();
    // A vector too short to have a direction becomes zero, which autoAdjustAxis() takes as no
    // axis, rather than being divided by almost nothing.
    if (l < AniMath::kNormalizeTolerance)
        return CVec3f(0, 0, 0);
    return r * (1.0f / l);
}

// The rotation that turns +X onto v.
CMatrix4f turnFromX(const CVec3f &v)
{
    return AniMath::rotationAboutAxis(CVec3f(0, 0, 0), kX.Cross(v), AniMath::vec3Angle(kX, v));
}

// Evaluates the document at other times in the middle of a frame: the
// compositor's tables are kept aside and put back, and whatever the extra
// frames wrote into the scene is taken back first.
class FrameProbe
{
public:
    FrameProbe() : m_doc(AniActionManager::instance()), m_time(m_doc->currentTime()),
                   m_snapshot(Animations::instance()->snapshot()) {}
    ~FrameProbe()
    {
        Animations *compositor = Animations::instance();
        // restoreAll() must still see the tables the extra frames filled, as they tell what to
        // take back; with the snapshot in place first, that record would be gone.
        compositor->restoreAll();
        compositor->restoreSnapshot(*m_snapshot);
    }
    FrameProbe(const FrameProbe &) = delete;
    FrameProbe &operator=(const FrameProbe &) = delete;

    CVec3f centreAt(uint32_t t, const AniAction *action)
    {
        m_doc->applyAt(t, true, false, false);
        return m_doc->actionCenter(action);
    }
    void restoreTime() { m_doc->applyAt(m_time, false, false, false); }

private:
    AniActionManager *m_doc;
    uint32_t m_time;
    std::unique_ptr<Animations> m_snapshot;
};

// Random ranges draw from one process-wide sequence of seeds.
int s_randomSeed = 0;

AniAction *createTransform(int kind, uint32_t start, uint32_t end, bool loading)
{
    // A new path action has no key frames: the path command adds them.
    if (loading || kind == AniKindPath)
        return new AniActionTransfrom(kind);
    return new AniActionTransfrom(kind, start, end);
}

const AniActionKindRegistration s_registration({AniKindPosition, AniKindMove, AniKindRotate, AniKindScale,
                                                AniKindPath},
                                               &createTransform);

} // namespace

AniActionTransfrom::AniActionTransfrom(int aniType) : AniAction(aniType) {}

AniActionTransfrom::AniActionTransfrom(int aniType, uint32_t start, uint32_t end) : AniActionTransfrom(aniType)
{
    TransformKey key;
    initTransformKey(key, true);
    key.time = start;
    setTransformKey(key);
    key.time = end;
    setTransformKey(key);
}

// The samples, their rotations and the random start keys are left out: the empty m_samples makes
// ensureSamples() build them on first use. The decoded table is shared rather than copied, which
// works because decodeKeys() replaces a table and does not edit it.
AniActionTransfrom::AniActionTransfrom(const AniActionTransfrom &o)
    : AniAction(o), m_isAutoDir(o.m_isAutoDir), m_axis(o.m_axis), m_decoded(o.m_decoded),
      m_decodedStamp(o.m_decodedStamp), m_mapRandomValue(o.m_mapRandomValue), m_isSmooth(o.m_isSmooth),
      m_initialHeading(o.m_initialHeading)
{
}

AniActionTransfrom::~AniActionTransfrom() = default;

AniAction *AniActionTransfrom::clone() const
{
    return new AniActionTransfrom(*this);
}

void AniActionTransfrom::writeMembers(AniJsonMembers &out) const
{
    AniAction::writeMembers(out);
    out.integer("isSmooth", m_isSmooth ? 1 : 0);
    out.integer("isAutoDir", m_isAutoDir ? 1 : 0);
    out.text("axis", formatVec3(m_axis));
    if (!m_mapRandomValue.empty()) {
        QStringList parts;
        for (const auto &entry : m_mapRandomValue)
            parts << QStringLiteral("%1:%2").arg(entry.first).arg(double(entry.second), 0, 'f', 2);
        out.text("mapRandomValue", parts.join(QLatin1Char(',')).toStdString());
    }
}

void AniActionTransfrom::fromJson(const Json::Value &object)
{
    AniAction::fromJson(object);
    // Either spelling of the member is read, the one with m_ first; with neither, the null value
    // reads as 0 and the flag is off.
    m_isSmooth = (object.isMember("m_isSmooth") ? object["m_isSmooth"] : object["isSmooth"]).asInt() != 0;
    m_isAutoDir = (object.isMember("m_isAutoDir") ? object["m_isAutoDir"] : object["isAutoDir"]).asInt() != 0;
    if (object.isMember("axis"))
        m_axis = parseVec3(object["axis"].asString());
    else
        deriveAxisFromKeys();
    const char *random = object.isMember("m_mapRandomValue") ? "m_mapRandomValue" : "mapRandomValue";
    if (object.isMember(random)) {
        const QStringList parts = QString::fromStdString(object[random].asString()).split(QLatin1Char(','));
        for (const QString &part : parts) {
            const QStringList pieces = part.split(QLatin1Char(':'));
            if (pieces.size() == 2)
                m_mapRandomValue[pieces[0].toInt()] = pieces[1].toFloat();
        }
    }
    m_samples.clear();
}

void AniActionTransfrom::setTransformKey(const TransformKey &key)
{
    // The undo step is taken before the write, as it has to hold the old key; an existing key at
    // the same time is replaced.
    record();
    KeyFrame frame;
    key.toKeyFrame(frame);
    m_mapKeyFrameData[key.time] = frame;
    changed(true);
}

void AniActionTransfrom::setSmooth(bool on)
{
    if (on == m_isSmooth)
        return;
    record();
    m_isSmooth = on;
    changed(true);
}

void AniActionTransfrom::setAutoDir(bool on)
{
    if (on == m_isAutoDir)
        return;
    record();
    m_isAutoDir = on;
    changed(true);
}

void AniActionTransfrom::setRandomValues(const std::map<int, float> &values)
{
    record();
    m_mapRandomValue = values;
    changed(true);
}

const std::vector<TransformKey> &AniActionTransfrom::samples() const
{
    ensureSamples();
    return m_samples;
}

void AniActionTransfrom::changed(bool reapply)
{
    keyFramesTouched();
    // Without an id the work ends here and the samples wait for ensureSamples(). Otherwise they
    // are rebuilt before the base class runs, because a reapplied frame reads them, and the follow
    // links come last.
    if (m_unID == 0)
        return;
    rebuildSamples();
    AniAction::changed(reapply);
    AniActionManager::instance()->rebuildFollowLinks();
}

void AniActionTransfrom::ensureSamples() const
{
    // The flag stops recursion: changed() can apply frames, and applyFrame() calls back here. An
    // action without key frames keeps no samples, so each call goes through the rebuild again.
    if (!m_samples.empty() || m_fillingSamples)
        return;
    auto *self = const_cast<AniActionTransfrom *>(this);
    m_fillingSamples = true;
    if (m_unID != 0)
        self->changed(false);
    else
        self->rebuildSamples();
    m_fillingSamples = false;
}

void AniActionTransfrom::rebuildSamples()
{
    m_samples.clear();
    m_sampleRotations.clear();
    std::vector<TransformKey> keys;
    keys.reserve(m_mapKeyFrameData.size());
    decodeKeys(keys);

    // Direction probe: where the nodes go between the first two keys.
    CVec3f dir(0, 0, 0);
    if (m_isAutoDir && keys.size() >= 2 && m_unID != 0) {
        // The probe applies whole frames, this action among them, so the plain keys stand in as
        // samples until the real ones are built.
        m_samples = keys;
        const bool guard = m_evaluatingDirection;
        // While set, applyFrame() leaves out turnAlongPath(), which would probe again from inside
        // the probe. The former value comes back afterwards, as a rebuild may happen during
        // another evaluation.
        m_evaluatingDirection = true;
        {
            FrameProbe probe;
            const CVec3f c1 = probe.centreAt(keys[0].time, this);
            const CVec3f c2 = probe.centreAt(keys[1].time, this);
            probe.restoreTime();
            dir = c2 - c1;
        }
        m_evaluatingDirection = guard;
        m_samples.clear();
    }

    // Smoothing needs a key between two others; with two keys or fewer the keys themselves serve
    // as samples.
    if (m_isSmooth && keys.size() > 2)
        m_samples = AniMath::smoothSamples(keys);
    else
        m_samples = keys;

    m_initialHeading = 0;
    if (m_isAutoDir && m_samples.size() >= 2) {
        m_initialHeading = AniMath::headingOf(dir);
        // Angles count from the first sample: 0.5, 1 and 2 become 0.5, 1.5 and 2.5. Starting at 0
        // would change the offset before the others had read it.
        for (size_t i = 1; i < m_samples.size(); ++i)
            m_samples[i].rotateAngle += m_samples[0].rotateAngle;
    }

    m_sampleRotations.reserve(m_samples.size());
    for (const TransformKey &sample : m_samples)
        m_sampleRotations.push_back(AniMath::sampleRotations(sample));

    // Each node draws a start key of its own, and every rebuild draws anew.
    m_randomStartKeys.clear();
    if (!m_mapRandomValue.empty() && !m_samples.empty())
        for (const AniNodePtr &node : m_vecRelationNode)
            if (node)
                m_randomStartKeys[aniObjectId(node.get())] = randomStartKey();
}

// keys must come in empty, since the new table is filled from keys[0] onwards.
void AniActionTransfrom::decodeKeys(std::vector<TransformKey> &keys)
{
    // Parsing the stored text is the dear part of a rebuild: keys whose
    // members match the ones decoded last are taken from there.
    auto matches = [](const DecodedKey &d, const KeyFrame &frame) {
        if (!d.cacheable || d.time != frame.time)
            return false;
        for (int m = 0; m < 3; ++m) {
            bool present = false;
            const char *begin = nullptr, *end = nullptr;
            if (!textMember(frame, kDecodedMembers[m], present, begin, end) || present != d.present[m])
                return false;
            if (present && (d.text[m].size() != size_t(end - begin) ||
                            std::memcmp(d.text[m].data(), begin, d.text[m].size()) != 0))
                return false;
        }
        return rotateAngleMember(frame) == d.rotateAngle;
    };
    const uint64_t stamp = m_mapKeyFrameData.stamp();
    // An equal stamp other than 0 means the key frames are those decoded last, and no text has to
    // be compared.
    if (m_decoded && stamp != 0 && stamp == m_decodedStamp) {
        for (const DecodedKey &d : *m_decoded)
            keys.push_back(d.key);
        return;
    }
    bool reused = m_decoded && m_decoded->size() == m_mapKeyFrameData.size();
    size_t i = 0;
    for (const auto &entry : m_mapKeyFrameData) {
        // Compared by position, and the first difference ends the reuse: if the second of four
        // keys changed, the first is taken over and the other three are decoded.
        if (reused && !matches((*m_decoded)[i], entry.second))
            reused = false;
        keys.push_back(reused ? (*m_decoded)[i].key : decodeKey(entry.second));
        ++i;
    }
    m_decodedStamp = stamp;
    if (reused)
        return;
    // A fresh table, because clones of the action may hold the old one.
    auto decoded = std::make_shared<std::vector<DecodedKey>>();
    decoded->reserve(keys.size());
    i = 0;
    for (const auto &entry : m_mapKeyFrameData) {
        DecodedKey d;
        d.time = entry.second.time;
        d.cacheable = true;
        for (int m = 0; m < 3; ++m) {
            const char *begin = nullptr, *end = nullptr;
            // A member of another type cannot be matched as text, so such an entry fails every
            // later comparison; an equal stamp still reuses its key.
            if (!textMember(entry.second, kDecodedMembers[m], d.present[m], begin, end))
                d.cacheable = false;
            else if (d.present[m])
                d.text[m].assign(begin, size_t(end - begin));
        }
        d.rotateAngle = rotateAngleMember(entry.second);
        d.key = keys[i++];
        decoded->push_back(std::move(d));
    }
    m_decoded = std::move(decoded);
}

TransformKey AniActionTransfrom::randomStartKey() const
{
    TransformKey k = m_samples.empty() ? TransformKey() : m_samples.front();
    if (m_mapRandomValue.empty())
        return k;
    // Each call moves on by 1000, so every node gets another seed and the draws follow the order
    // of calls within the process.
    s_randomSeed += 1000;
    QRandomGenerator random{quint32(s_randomSeed)};
    auto draw = [&random]() { return int(random.generate() & 0x7fffffffu); };
    // A range that truncates to 0 gives no random change.
    auto it = m_mapRandomValue.find(ChannelScale);
    if (it != m_mapRandomValue.end()) {
        // Hundredths: a range of 0.5 gives 50, so r runs from 0 to 0.49. The same r goes to all
        // three axes, and the floor keeps each scale above zero.
        const int range = int(std::trunc(it->second * 100.0f));
        if (range > 0) {
            const float r = float(draw() % range) / 100.0f;
            for (int i = 0; i < 3; ++i) {
                float &f = k.scale[i];
                f += r;
                if (f <= 0.001f)
                    f = 0.001f;
            }
        }
    }
    it = m_mapRandomValue.find(ChannelMove);
    if (it != m_mapRandomValue.end()) {
        // A range of 30 draws from -30 to 29; x, y and z get the same amount, so the start shifts
        // along the diagonal.
        const int range = int(std::trunc(it->second));
        if (range > 0) {
            const float r = float(draw() % (2 * range) - range);
            k.pivot.position += CVec3f(r, r, r);
        }
    }
    it = m_mapRandomValue.find(ChannelRotate);
    if (it != m_mapRandomValue.end()) {
        // The range is in degrees and the key's angle in radians: 90 gives -90 to 89, or about
        // -1.57 to 1.55.
        const int range = int(std::trunc(it->second));
        if (range > 0)
            k.rotateAngle += float(draw() % (2 * range) - range) * 0.01745f;
    }
    return k;
}

void AniActionTransfrom::keyFrameTimes(std::vector<uint32_t> &times, bool applyCycle) const
{
    ensureSamples();
    times.clear();
    times.reserve(m_samples.size());
    // Under a cycle the samples are spaced evenly and their own times ignored: start 1000, cycle
    // 400 and three samples give 1000, 1400 and 1800.
    if (applyCycle && m_cycle > 0 && m_samples.size() >= 2 && !m_bSampling) {
        const uint32_t start = startTime();
        for (size_t i = 0; i < m_samples.size(); ++i)
            times.push_back(start + uint32_t(i) * uint32_t(m_cycle));
        return;
    }
    for (const TransformKey &s : m_samples)
        times.push_back(s.time);
}

uint32_t AniActionTransfrom::localTimeWith(uint32_t t, int32_t cycle, bool clearOrder, bool &reverse) const
{
    auto *self = const_cast<AniActionTransfrom *>(this);
    const int32_t keptCycle = m_cycle;
    std::vector<int32_t> keptOrder;
    // The base localTime() goes by m_cycle and m_vecOrder, so they are swapped for one call and
    // put back. A const method thus writes members: no other thread may use the action meanwhile.
    self->m_cycle = cycle;
    if (clearOrder)
        keptOrder.swap(self->m_vecOrder);
    const uint32_t lt = AniAction::localTime(t, reverse);
    self->m_cycle = keptCycle;
    if (clearOrder)
        keptOrder.swap(self->m_vecOrder);
    return lt;
}

uint32_t AniActionTransfrom::localTime(uint32_t t, bool &reverse) const
{
    // While sampling, a staggered action is timed as a whole, without cycle and order.
    if (m_bSampling && !m_vecOrder.empty())
        return localTimeWith(t, 0, true, reverse);
    return AniAction::localTime(t, reverse);
}

void AniActionTransfrom::prefetchFrameData() const
{
    AniAction::prefetchFrameData();
    prefetchBytes(m_samples.data(), std::min<size_t>(m_samples.size(), 2) * sizeof(TransformKey));
    prefetchBytes(m_sampleRotations.data(),
                  std::min<size_t>(m_sampleRotations.size(), 2) * sizeof(AniMath::SampleRotations));
}

bool AniActionTransfrom::update(uint32_t t)
{
    if (AniAction::update(t))
        return true;
    Animations *compositor = Animations::instance();
    for (const AniNodePtr &node : m_vecRelationNode)
        if (node)
            compositor->composeTransform(aniObjectId(node.get()), CMatrix4f());
    return false;
}

TransformKey AniActionTransfrom::keyAt(uint32_t lt, bool reverse, bool applyCycle) const
{
    std::vector<uint32_t> times;
    keyFrameTimes(times, applyCycle);
    if (m_samples.empty())
        return TransformKey();
    int a = -1, b = -1;
    float ratio = 0;
    findKeySegment(lt, reverse, times, a, b, ratio);
    const int last = int(m_samples.size()) - 1;
    // Without hold flags a time outside the keys stands at the nearer end.
    if (a < 0 && b < 0)
        a = b = 0;
    else if (a < 0)
        a = b;
    else if (b < 0)
        b = a;
    a = std::clamp(a, 0, last);
    b = std::clamp(b, 0, last);
    return AniMath::interpolateSamples(m_samples[size_t(a)], m_samples[size_t(b)], std::clamp(ratio, 0.0f, 1.0f));
}

TransformKey AniActionTransfrom::wholeActionKey(uint32_t t) const
{
    bool reverse = false;
    const uint32_t lt = localTimeWith(t, 0, false, reverse);
    return keyAt(lt, reverse, false);
}

CMatrix4f AniActionTransfrom::actionMatrix(const TransformKey &key) const
{
    const OrientedBox box = animatedBox();
    return AniMath::keyMatrix(key, box.isValid() ? box.center() : CVec3f(0, 0, 0), m_axis);
}

CMatrix4f AniActionTransfrom::nodeMatrix(const AniNodePtr &node, const TransformKey &key) const
{
    // Each node turns about its own centre with +Z as axis, where actionMatrix() uses the group's
    // centre and m_axis.
    const OrientedBox box = animatedNodeBox(node);
    return AniMath::keyMatrix(key, box.isValid() ? box.center() : CVec3f(0, 0, 0), kZ);
}

TransformKey AniActionTransfrom::maskChannels(const TransformKey &key, bool inVecOrder) const
{
    TransformKey k = key;
    auto listed = [this](int channel) {
        return std::find(m_vecOrder.begin(), m_vecOrder.end(), channel) != m_vecOrder.end();
    };
    // inVecOrder true neutralises the listed channels, false the others, so two masked keys share
    // out the channels without overlap. With scale alone listed, the first keeps move and rotate
    // and the second just scale.
    if (listed(ChannelScale) == inVecOrder)
        k.scale = CVec3f(1, 1, 1);
    if (listed(ChannelMove) == inVecOrder)
        k.pivot.position = -k.locationTransform.position;
    if (listed(ChannelRotate) == inVecOrder) {
        k.pivot.axis1 = kY;
        k.pivot.axis2 = kZ;
        k.rotateAngle = 0;
    }
    return k;
}

CMatrix4f AniActionTransfrom::turnAlongPath(uint32_t t)
{
    // m_samples must not be empty. applyFrame() calls this only while the flag is false, so
    // setting it back to false below restores it.
    m_evaluatingDirection = true;
    uint32_t probeTime = t;
    bool clamped = false;
    const uint32_t last = m_samples.back().time;
    if (t >= last) {
        // At the end nothing moves any more, so the direction is taken from the last 50 ms: with
        // the last sample at 2000, the probes start at 1950. A last time below 50 gives 0 instead
        // of wrapping round.
        probeTime = last >= 50 ? last - 50 : 0;
        clamped = true;
    }
    CVec3f c1, c2;
    {
        FrameProbe probe;
        c1 = probe.centreAt(probeTime, this);
        c2 = probe.centreAt(probeTime + uint32_t(std::max(AniDriver::instance().step(), 50)), this);
        probe.restoreTime();
    }
    m_evaluatingDirection = false;
    return AniMath::headingTurn(c1, c2, clamped ? c2 : c1, m_initialHeading);
}

bool AniActionTransfrom::applyFrame(uint32_t t, float ratio, int keyA, int keyB)
{
    ensureSamples();
    if (m_samples.empty())
        return true;
    const int last = int(m_samples.size()) - 1;
    keyA = std::clamp(keyA, 0, last);
    keyB = std::clamp(keyB, 0, last);
    // The interpolated key, wanted by the unstaggered whole-action path only.
    auto current = [&]() {
        const TransformKey &a = m_samples[size_t(keyA)], &b = m_samples[size_t(keyB)];
        // During the direction probe in rebuildSamples() the rotations are cleared while the
        // samples hold the keys; the sizes differ and the form without prepared rotations is used.
        if (m_sampleRotations.size() != m_samples.size())
            return AniMath::interpolateSamples(a, b, ratio);
        return AniMath::interpolateSamples(a, m_sampleRotations[size_t(keyA)], b, m_sampleRotations[size_t(keyB)],
                                           ratio);
    };
    // One or two listed channels are played node by node and the rest by the whole group; with
    // none or all three there is nothing to split.
    const bool partial = m_vecOrder.size() == 1 || m_vecOrder.size() == 2;
    auto source = [this](uint32_t id) -> const TransformKey & {
        auto it = m_randomStartKeys.find(id);
        return it != m_randomStartKeys.end() ? it->second : m_samples.front();
    };
    // Nothing is composed before the results are complete, so the group's
    // centre stands still for the whole call: fitted once.
    bool haveCentre = false;
    CVec3f centre;
    auto whole = [&](const TransformKey &key) {
        if (!haveCentre) {
            centre = cachedAnimatedCentre();
            haveCentre = true;
        }
        return AniMath::keyMatrix(key, centre, m_axis);
    };
    Animations *compositor = Animations::instance();
    std::map<uint32_t, CMatrix4f> result;

    if (m_nodeSchedule.empty() || t < startTime() || m_bSampling) {
        if (partial) {
            for (const AniNodePtr &node : m_vecRelationNode) {
                if (!node)
                    continue;
                const uint32_t id = aniObjectId(node.get());
                const TransformKey &src = source(id);
                // The group's part stands left and the node's part right; masking the same key
                // both ways keeps each channel from acting twice.
                result[id] = whole(maskChannels(src, true)) * nodeMatrix(node, maskChannels(src, false));
            }
        } else if (m_vecOrder.empty() || m_bSampling) {
            CMatrix4f m = whole(current());
            // Left out in frames applied by a direction probe, which would otherwise start the
            // next probe.
            if (m_isAutoDir && !m_evaluatingDirection)
                m = m * turnAlongPath(t);
            for (const AniNodePtr &node : m_vecRelationNode)
                if (node)
                    compositor->composeTransform(aniObjectId(node.get()), m);
        } else {
            for (const AniNodePtr &node : m_vecRelationNode)
                if (node)
                    result[aniObjectId(node.get())] = nodeMatrix(node, source(aniObjectId(node.get())));
        }
    } else {
        const uint32_t start = startTime();
        // Number of turns completed: start 1000, cycle 400 and t = 2100 give 1100 / 400 = 2, so
        // entries 0 and 1 are done, 2 is running and later ones wait.
        const uint32_t n = m_cycle > 0 ? (t - start) / uint32_t(m_cycle) : 0;
        const TransformKey &lastSample = m_samples.back();
        // The whole action's key at t with the shared channels, for the
        // nodes that do not bring their own start key.
        bool haveShared = false;
        CMatrix4f sharedMatrix;
        auto shared = [&]() {
            if (!haveShared) {
                sharedMatrix = whole(maskChannels(wholeActionKey(t), true));
                haveShared = true;
            }
            return sharedMatrix;
        };
        uint32_t i = 0;
        bool runningDone = false;
        for (const auto &entry : m_nodeSchedule) {
            const AniNodePtr &node = entry.second;
            if (!node) {
                // An empty entry still uses up its turn, so the nodes after it keep their times.
                ++i;
                continue;
            }
            const uint32_t id = aniObjectId(node.get());
            if (i < n) {
                result[id] = partial ? shared() * nodeMatrix(node, maskChannels(lastSample, false))
                                     : nodeMatrix(node, lastSample);
            } else if (!runningDone) {
                runningDone = true;
                // The node's random start replaces the segment's first sample while keyAt() reads
                // m_samples. It must be put back before the next entry, which shares the samples.
                const TransformKey kept = m_samples[size_t(keyA)];
                auto random = m_randomStartKeys.find(id);
                if (random != m_randomStartKeys.end())
                    m_samples[size_t(keyA)] = random->second;
                const uint32_t m = i >= 1 && m_cycle > 0 ? t - uint32_t(m_cycle) : t;
                bool reverse = false;
                const uint32_t lt = AniAction::localTime(m, reverse);
                const TransformKey nodeKey = keyAt(lt, reverse, true);
                // Worked out here and not through shared(): the samples may hold this node's start
                // key now, and shared() would keep that result for other nodes.
                const CMatrix4f sharedPart = partial ? whole(maskChannels(wholeActionKey(t), true)) : CMatrix4f();
                m_samples[size_t(keyA)] = kept;
                result[id] = partial ? sharedPart * nodeMatrix(node, maskChannels(nodeKey, false))
                                     : nodeMatrix(node, nodeKey);
            } else if (partial) {
                auto random = m_randomStartKeys.find(id);
                CMatrix4f sharedPart;
                if (random != m_randomStartKeys.end()) {
                    const TransformKey kept = m_samples.front();
                    m_samples.front() = random->second;
                    sharedPart = whole(maskChannels(wholeActionKey(t), true));
                    m_samples.front() = kept;
                } else {
                    sharedPart = shared();
                }
                result[id] = sharedPart * nodeMatrix(node, maskChannels(source(id), false));
            } else {
                result[id] = nodeMatrix(node, source(id));
            }
            ++i;
        }
    }
    for (const auto &entry : result)
        compositor->composeTransform(entry.first, entry.second);
    return true;
}

TransformKey AniActionTransfrom::transformKeyAt(uint32_t time) const
{
    TransformKey k;
    auto it = m_mapKeyFrameData.find(time);
    if (it == m_mapKeyFrameData.end()) {
        initTransformKey(k, false);
        return k;
    }
    return decodeKey(it->second);
}

TransformKey AniActionTransfrom::transformAt(uint32_t time) const
{
    ensureSamples();
    TransformKey k;
    if (m_samples.empty()) {
        initTransformKey(k, false);
    } else if (time <= m_samples.front().time) {
        k = m_samples.front();
    } else if (time < m_samples.back().time) {
        k = keyAt(time, false, false);
    } else {
        k = m_samples.back();
    }
    k.time = time;
    return k;
}

void AniActionTransfrom::changeKeyFrame(uint32_t time, const TransformKey &key, const CVec3f &newAxis, bool commit,
                                        bool applyLocationToAll, bool resetRotation)
{
    auto at = m_mapKeyFrameData.find(time);
    if (at == m_mapKeyFrameData.end())
        return;
    if (commit)
        record();
    const SharedKeyFrames keptFrames = m_mapKeyFrameData;
    const CVec3f keptAxis = m_axis;

    TransformKey edited = key;
    edited.time = time;
    edited.toKeyFrame(m_mapKeyFrameData[time]);
    for (auto &entry : m_mapKeyFrameData.edit()) {
        TransformKey k = decodeKey(entry.second);
        // All keys take the edited key's axes, as the rotation turns about one axis for the whole
        // action.
        k.pivot.axis1 = key.pivot.axis1;
        k.pivot.axis2 = key.pivot.axis2;
        if (resetRotation)
            k.rotateAngle = 0;
        if (applyLocationToAll) {
            // Moves the location and keeps its sum with the pivot: pivot 10 and location 2 become
            // 7 and 5 when the new location is 5.
            k.pivot.position += k.locationTransform.position - key.locationTransform.position;
            k.locationTransform.position = key.locationTransform.position;
        }
        k.toKeyFrame(entry.second);
    }
    m_axis = newAxis;
    m_samples.clear();
    changed(true);
    if (!commit) {
        // The scene keeps showing the preview, as changed() is not called again; the cleared
        // samples are rebuilt from the old keys on next use.
        m_mapKeyFrameData = keptFrames;
        m_axis = keptAxis;
        m_samples.clear();
        keyFramesTouched();
    }
}

CVec3f AniActionTransfrom::boxAxis(int mode)
{
    AniActionManager *doc = AniActionManager::instance();
    setEnabled(false, true);
    const OrientedBox box = doc->nodesBox(m_vecRelationNode, 0);
    doc->applyAt(doc->currentTime(), true, false, false);

    // An inverted box holds nothing and yields the zero vector; a flat one, with equal ends, goes
    // on.
    for (int i = 0; i < 3; ++i)
        if (box.maximum[i] < box.minimum[i] - 1e-12f)
            return CVec3f(0, 0, 0);
    const CVec3f axes[3] = {box.axisX, box.axisY, box.axisZ};
    CVec3f edge[3];
    float size[3];
    float toZ[3];
    for (int i = 0; i < 3; ++i) {
        const CVec3f e = axes[i] * (box.maximum[i] - box.minimum[i]);
        size[i] = e.Length();
        edge[i] = normalized(e);
        toZ[i] = AniMath::vec3Angle(edge[i], kZ);
    }
    // Among equal smallest values the later edge wins.
    auto smallest = [](const float *values) {
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (!(values[i] > values[best]))
                best = i;
        return best;
    };
    // For edges of 4, 2 and 3 with the third nearest to Z: mode 4 gives the second, mode 3 the
    // third, mode 1 the first and mode 2 the second.
    if (mode == 4)
        return edge[smallest(size)];
    const int vertical = smallest(toZ);
    if (mode == 3)
        return edge[vertical];
    if (mode == 1 || mode == 2) {
        // The two edges that are not vertical. When they are equally long, mode 1 takes p2 and
        // mode 2 takes p1, so the modes still differ.
        const int p1 = vertical == 0 ? 1 : 0;
        const int p2 = vertical == 2 ? 1 : 2;
        if (mode == 1)
            return size[p1] > size[p2] ? edge[p1] : edge[p2];
        return size[p1] <= size[p2] ? edge[p1] : edge[p2];
    }
    return CVec3f(0, 0, 0);
}

void AniActionTransfrom::autoAdjustAxis(int mode)
{
    const CVec3f v = boxAxis(mode);
    // No usable axis, from an invalid box, another mode or an edge without length, leaves the keys
    // alone.
    if (v.SquaredLength() <= 1.4210855e-14f || m_mapKeyFrameData.empty())
        return;
    // Turning +Y and +Z along with +X gives the two axes at right angles to v: for v = +Y they
    // become -X and +Z.
    const CMatrix4f r = turnFromX(v);
    TransformKey k = transformKeyAt(startTime());
    k.pivot.axis1 = normalized(r.TransformVector(kY));
    k.pivot.axis2 = normalized(r.TransformVector(kZ));
    changeKeyFrame(startTime(), k, v, true, false, false);
}

CVec3f AniActionTransfrom::quaternionToEuler(const vgx::CQuaternion &q)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    const double s = 2 * (w * y - x * z);
    // Rounding can push s just past 1, where asin() has no value, so the ends are set by hand. A
    // quarter turn about Z gives (0, 0, pi/2).
    const double pitch = s > 1 ? M_PI / 2 : (s < -1 ? -M_PI / 2 : std::asin(s));
    return CVec3f(float(std::atan2(2 * (w * x + y * z), 1 - 2 * (x * x + y * y))), float(pitch),
                  float(std::atan2(2 * (x * y + w * z), 1 - 2 * (y * y + z * z))));
}

void AniActionTransfrom::deriveAxisFromKeys()
{
    if (m_aniType == AniKindCamera)
        return;
    keyFramesTouched();
    bool any = false;
    // First pass: the turn held in a key's axes becomes an angle. The first key with a turn also
    // gives m_axis; later ones add just their angle.
    for (auto &entry : m_mapKeyFrameData.edit()) {
        TransformKey k = decodeKey(entry.second);
        float angle = 0;
        CVec3f axis;
        vgx::CQuaternion::FromRotationMatrix(AniMath::frameRotation(k.pivot)).ToAngleAxis(angle, axis);
        if (sameFloat(angle, 0.0))
            continue;
        k.rotateAngle = angle;
        if (!any)
            m_axis = axis;
        any = true;
        k.toKeyFrame(entry.second);
    }
    if (!any)
        return;
    const CMatrix4f r = turnFromX(m_axis);
    // A second pass, since m_axis is known only now and the first pass had to read the old axes;
    // it also reaches the keys skipped there.
    for (auto &entry : m_mapKeyFrameData.edit()) {
        TransformKey k = decodeKey(entry.second);
        k.pivot.axis1 = normalized(r.TransformVector(kY));
        k.pivot.axis2 = normalized(r.TransformVector(kZ));
        k.toKeyFrame(entry.second);
    }
    m_samples.clear();
}
