#pragma once
#include "AniAction.h"

// Moves its related elements with a target element over its span: what
// the document needs of it (the target by object id, -1 for none).
class AniActionFollow : public AniAction
{
public:
    explicit AniActionFollow(int aniType = 34);
    AniActionFollow(const AniActionFollow &o) = default;
    ~AniActionFollow() override;
    AniAction *clone() const override;

    int targetNodeId() const { return m_nTargetNodeId; }
    void setTargetNodeId(int id) { m_nTargetNodeId = id; }

protected:
    int m_nTargetNodeId = -1;
};
