#pragma once
#include "AniAction.h"

// Makes its related elements move along with a target element over its
// span. It computes nothing per frame: the document turns every follow
// action into follow links, and the compositor moves the followers by the
// target's motion since the link's start.
class AniActionFollow : public AniAction
{
public:
    explicit AniActionFollow(int aniType = AniKindFollow);
    // Key frames at start and end without values.
    AniActionFollow(int aniType, uint32_t start, uint32_t end);
    AniActionFollow(const AniActionFollow &o) = default;
    ~AniActionFollow() override;

    void fromJson(const Json::Value &object) override;
    void writeMembers(AniJsonMembers &out) const override;
    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    bool update(uint32_t t) override;
    AniAction *clone() const override;
    void changed(bool reapply) override;
    void detachFromView() override;

    // Object id of the followed element; -1 for none.
    int targetNodeId() const { return m_nTargetNodeId; }
    // One step of the change protocol when the id differs.
    void setTargetNodeId(int id);

protected:
    int m_nTargetNodeId = -1;
};
