/*
 * Gathers, for each element of a grow action, the box, direction and ratio that describe its cut
 * in the current frame. The settings live in the first key frame as JSON; the setters rewrite that
 * frame, and readSettings and direction cache the parsed values against the key revision.
 * applyFrame chooses a box and ratio per element and passes them to clipNode, which appends them
 * to the node's material.
 */
#include "AniActionClip.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniActionManager.h"
#include "AniNodeValues.h"
#include "Animations.h"
#include "KeyFrameCodecs.h"

#include <algorithm>
#include <cstring>

namespace {

AniAction *createClip(int kind, uint32_t start, uint32_t end, bool loading)
{
    // A loading action starts without key frames; otherwise the span and default settings are
    // filled in.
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
    // Both key frames must exist before the setters run, because each setter returns at once on an
    // empty map.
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
    // Read for every element and frame: parsed again only when the key
    // frames may have changed and then only when the text differs.
    if (m_dirKnown && m_dirRevision == keyRevision())
        return m_dir;
    const KeyFrame &first = firstKeyFrame();
    const char *begin = nullptr, *end = nullptr;
    // Without a readable string the fallback result is returned uncached, so the next call looks
    // again. The pointers from getString refer to the JSON value's own text, which avoids a copy.
    if (!first.has("dir") || !first.data["dir"].isString() || !first.data["dir"].getString(&begin, &end))
        return parseVec3(first.textValue("dir"));
    const size_t size = size_t(end - begin);
    // Sizes are compared first so that memcmp stays within both buffers. If another setting
    // changed but the text did not, the parsed vector is kept and just its revision moves on.
    if (!m_dirKnown || m_dirText.size() != size || std::memcmp(m_dirText.data(), begin, size) != 0) {
        m_dirText.assign(begin, size);
        m_dir = parseVec3(m_dirText);
        m_dirKnown = true;
    }
    m_dirRevision = keyRevision();
    return m_dir;
}

void AniActionClip::readSettings() const
{
    if (m_settingsKnown && m_settingsRevision == keyRevision())
        return;
    const KeyFrame &first = firstKeyFrame();
    m_isGrow = first.isGrow();
    m_startPos = first.startPos();
    m_ownStartPos = first.intValue("startPos", 0);
    m_settingsRevision = keyRevision();
    m_settingsKnown = true;
}

bool AniActionClip::isGrow() const
{
    readSettings();
    return m_isGrow;
}

int AniActionClip::startPos() const
{
    readSettings();
    // Answers the value that defaults to 0; clipNode passes on the other one, m_startPos.
    return m_ownStartPos;
}

void AniActionClip::setDirection(const vgx::CVec3f &dir)
{
    if (m_mapKeyFrameData.empty())
        return;
    // Edits a copy and hands it to updateKeyFrame, as the other setters do, rather than changing
    // the stored frame directly.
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
    // Revisions are unique over all actions: an equal one is the same key.
    if (m.growKeyRevision == 0 || m.growKeyRevision != action.keyRevision()) {
        // The key frame is copied only when its content differs, since a new revision may come
        // with equal data.
        const KeyFrame &first = action.firstKeyFrame();
        if (m.growKeyFrame != first)
            m.growKeyFrame = first;
        m.growKeyRevision = action.keyRevision();
    }
    action.readSettings();
    m.growSettingsKnown = true;
    m.growIsGrow = action.m_isGrow;
    m.growStartPos = action.m_startPos;
    // The three lists grow together: the same index in each describes one cut. The grow flag and
    // start position above are single values, so the last action to reach the node sets them.
    m.growBoxes.push_back(box);
    m.growDirections.push_back(action.direction());
    m.growRatios.push_back(ratio);
}

bool AniActionClip::applyFrame(uint32_t t, float ratio, int, int)
{
    // Without a schedule, or before the start, the elements share one box and are cut as a single
    // body. Otherwise each has its own box, and its stage picks the ratio: 0 below zero, 1 above
    // zero, the frame's ratio at zero.
    if (m_nodeSchedule.empty() || t < startTime()) {
        const OrientedBox &box = cachedAnimatedBox();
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
