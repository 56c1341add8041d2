#pragma once
#include "AniAction.h"

#include <vgx/CMatrix4.h>
#include <vgx/CVec3.h>

#include <string>
#include <vector>

// The grow action: a clip plane sweeps through its elements' bounds along
// a direction, revealing them ("isGrow" true) or taking them away. Each
// frame it hands every element one (box, direction, ratio) entry, which
// the compositor turns into a clip plane with filled cut faces.
class AniActionClip : public AniAction
{
public:
    explicit AniActionClip(int aniType = AniKindGrow);
    // Growing along +z from the plane's start position 0.
    AniActionClip(int aniType, uint32_t start, uint32_t end);
    AniActionClip(const AniActionClip &o) = default;
    ~AniActionClip() override;

    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    AniAction *clone() const override;

    vgx::CVec3f direction() const;
    bool isGrow() const;
    int startPos() const;
    void setDirection(const vgx::CVec3f &dir);
    void setGrow(bool on);
    void setStartPos(int value, bool preview = false);

    static void clipNode(const AniActionClip &action, vgx::CSceneNode *node, float ratio, const OrientedBox &box);

private:
    // The first key frame's settings, read again when the key revision
    // changes: the grow flag and the start position as the compositor
    // reads them (1 when absent) and as startPos() answers (0).
    void readSettings() const;
    mutable bool m_settingsKnown = false;
    mutable uint64_t m_settingsRevision = 0;
    mutable bool m_isGrow = false;
    mutable int m_startPos = 1;
    mutable int m_ownStartPos = 0;

    mutable std::string m_dirText;
    mutable vgx::CVec3f m_dir{0, 0, 0};
    mutable bool m_dirKnown = false;
    mutable uint64_t m_dirRevision = 0;
};
