#pragma once
#include "AniAction.h"
#include "TransformKey.h"
#include "TransformMath.h"

#include <vgx/CMatrix4.h>
#include <vgx/CQuaternion.h>
#include <vgx/CVec3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// (The class keeps the name "Transfrom", by which the rest of the code
// knows it.)
// The transform kinds (position, move, rotate, scale, path) and the base
// of the camera and jitter actions. Every key frame holds a TransformKey;
// the action builds samples from them (the keys, or with smoothing 21 arc
// samples at each interior key), interpolates neighbouring samples, turns
// the result into a matrix about the centre of the related nodes and
// composes it onto each node in the compositor. On top come the auto
// heading along the path, per-node random start offsets and staggered
// play over the node schedule, optionally per channel.
class AniActionTransfrom : public AniAction
{
public:
    // Channels of a key that staggered play and random ranges address.
    enum Channel { ChannelMove = 2, ChannelRotate = 3, ChannelScale = 4 };

    explicit AniActionTransfrom(int aniType = AniKindPlain);
    // Two key frames of the identity transform at start and end.
    AniActionTransfrom(int aniType, uint32_t start, uint32_t end);
    // Copies the settings; samples and random start keys are rebuilt.
    AniActionTransfrom(const AniActionTransfrom &o);
    ~AniActionTransfrom() override;

    void fromJson(const Json::Value &object) override;
    void writeMembers(AniJsonMembers &out) const override;
    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    bool update(uint32_t t) override;
    AniAction *clone() const override;
    void keyFrameTimes(std::vector<uint32_t> &times, bool applyCycle) const override;
    void changed(bool reapply) override;
    uint32_t localTime(uint32_t t, bool &reverse) const override;
    void prefetchFrameData() const override;

    // Replaces the key frame at the key's time (one undo step).
    void setTransformKey(const TransformKey &key);
    const vgx::CVec3f &axis() const { return m_axis; }
    bool isSmooth() const { return m_isSmooth; }
    bool isAutoDir() const { return m_isAutoDir; }
    void setSmooth(bool on);
    void setAutoDir(bool on);
    const std::map<int, float> &randomValues() const { return m_mapRandomValue; }
    void setRandomValues(const std::map<int, float> &values);
    // Set while the document samples a path at its key times.
    void setSampling(bool on) { m_bSampling = on; }
    bool isSampling() const { return m_bSampling; }
    // Turns key frames that hold their rotation in the pivot frame into
    // an angle about the action's axis.
    void deriveAxisFromKeys();

    const std::vector<TransformKey> &samples() const;
    float initialHeading() const { return m_initialHeading; }
    const std::map<uint32_t, TransformKey> &randomStartKeys() const { return m_randomStartKeys; }

    // Key editing.
    TransformKey transformKeyAt(uint32_t time) const;
    TransformKey transformAt(uint32_t time) const;
    void changeKeyFrame(uint32_t time, const TransformKey &key, const vgx::CVec3f &newAxis, bool commit,
                        bool applyLocationToAll, bool resetRotation);
    // Fits the rotation axis to the related nodes' box: 1 the long edge, 2
    // the short one (of the two not nearest the vertical), 3 the edge
    // nearest the vertical, 4 the smallest edge (a new action).
    void autoAdjustAxis(int mode);
    vgx::CVec3f boxAxis(int mode);
    static vgx::CVec3f quaternionToEuler(const vgx::CQuaternion &q);

    // The key's matrix about the centre of all related nodes as they stand
    // in this frame, turning about the action's axis.
    vgx::CMatrix4f actionMatrix(const TransformKey &key) const;
    // The key's matrix about one node's centre, turning about +Z.
    vgx::CMatrix4f nodeMatrix(const AniNodePtr &node, const TransformKey &key) const;
    // The key with the channels whose presence in vecOrder equals
    // inVecOrder reset to no change.
    TransformKey maskChannels(const TransformKey &key, bool inVecOrder) const;
    // The first sample with the node's random offsets.
    TransformKey randomStartKey() const;

protected:
    // Steps of changed() that rebuild the derived values.
    void rebuildSamples();
    // The key frames decoded, in time order, into keys.
    void decodeKeys(std::vector<TransformKey> &keys);
    void ensureSamples() const;
    TransformKey keyAt(uint32_t lt, bool reverse, bool applyCycle) const;
    // localTime with the cycle and the stagger order replaced for the
    // computation.
    uint32_t localTimeWith(uint32_t t, int32_t cycle, bool clearOrder, bool &reverse) const;
    TransformKey wholeActionKey(uint32_t t) const;
    vgx::CMatrix4f turnAlongPath(uint32_t t);

    // Read by every frame: kept together.
    bool m_isAutoDir = false;
    bool m_evaluatingDirection = false;
    bool m_bSampling = false;
    // Set while ensureSamples fills the samples: the observers it tells read
    // the samples again, and an action without samples (a path of fewer than
    // two points) must not start another fill.
    mutable bool m_fillingSamples = false;
    vgx::CVec3f m_axis{1, 0, 0};
    mutable std::vector<TransformKey> m_samples;
    // The samples' rotations, one entry per sample while they stand as
    // rebuildSamples left them; empty while it runs.
    std::vector<AniMath::SampleRotations> m_sampleRotations;
    std::map<uint32_t, TransformKey> m_randomStartKeys;
    // Keys decoded from the key frames, with the stored members they were
    // decoded from: a key frame whose members are the same is not parsed
    // again. Shared with copies (an undo step's copy is decoded once).
    struct DecodedKey
    {
        uint32_t time = 0;
        bool cacheable = false;
        bool present[3] = {false, false, false};
        std::string text[3];
        Json::Value rotateAngle;
        TransformKey key;
    };
    std::shared_ptr<const std::vector<DecodedKey>> m_decoded;
    // Stamp of the key frames m_decoded stands for (0: none known).
    uint64_t m_decodedStamp = 0;
    std::map<int, float> m_mapRandomValue;
    bool m_isSmooth = false;
    float m_initialHeading = 0;
    // Motion of the first segment measured by the direction probe.
    vgx::CVec3f m_probeDirection{0, 0, 0};
};
