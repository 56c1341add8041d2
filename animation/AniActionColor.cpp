/*
 * Blends two colours over a span and writes the result into the materials of the action's
 * elements. The colours come from the first and last key frames and are cached against the key
 * revision. applyFrame mixes them once per frame, then visitNodeValues supplies each element's
 * stage, and colorNode combines the chosen colour with what the material already holds.
 */
#include "AniActionColor.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniActionManager.h"
#include "AniNodeValues.h"
#include "Animations.h"

#include <cmath>

namespace {

const char *const kColor = "color";

AniAction *createColor(int kind, uint32_t start, uint32_t end, bool loading)
{
    return loading ? new AniActionColor(kind) : new AniActionColor(kind, start, end);
}

const AniActionKindRegistration s_registration({AniKindColor}, &createColor);

uint8_t lerpByte(uint8_t a, uint8_t b, float x)
{
    // The difference is taken as int so that it can be negative: 200 to 100 at 0.25 gives 200 - 25
    // = 175. Fractions are cut off, so 10 to 15 at 0.5 gives 12.
    return uint8_t(std::trunc(float(int(b) - int(a)) * x + float(a)));
}

} // namespace

AniActionColor::AniActionColor(int aniType) : AniAction(aniType)
{
    m_holdBeforeFirst = false;
    m_holdAfterLast = false;
}

AniActionColor::AniActionColor(int aniType, uint32_t start, uint32_t end) : AniActionColor(aniType)
{
    for (uint32_t t : {start, end}) {
        KeyFrame frame(t, Json::Value(Json::objectValue));
        frame.setColor(kColor, vgx::CColor::Yellow);
        m_mapKeyFrameData[t] = frame;
    }
}

AniActionColor::~AniActionColor() = default;

AniAction *AniActionColor::clone() const
{
    return new AniActionColor(*this);
}

std::pair<vgx::CColor, vgx::CColor> AniActionColor::colors() const
{
    // With a single key frame both colours are the same.
    return {firstKeyFrame().color(kColor), lastKeyFrame().color(kColor)};
}

void AniActionColor::setColors(const vgx::CColor &start, const vgx::CColor &end)
{
    if (m_mapKeyFrameData.empty())
        return;
    AniActionManager *doc = AniActionManager::instance();
    KeyFrame first = firstKeyFrame();
    first.setColor(kColor, start);
    const bool changedFirst = updateKeyFrame(startTime(), first, true, false);
    const bool merging = doc->isUndoMerging();
    // Merging is switched on only if the first edit changed something; otherwise the second edit
    // could join an older, unrelated undo step.
    if (changedFirst)
        doc->setUndoMerging(true);
    // Read after the first update, so this copy is current even when one key frame is both first
    // and last.
    KeyFrame last = lastKeyFrame();
    last.setColor(kColor, end);
    updateKeyFrame(endTime(), last, true, false);
    // Restores the earlier state, so a caller that was already merging goes on doing so.
    doc->setUndoMerging(merging);
}

vgx::CColor AniActionColor::mix(const vgx::CColor &a, const vgx::CColor &b, float x)
{
    // A ratio past an end (a document whose spans do not add up) holds that
    // end's colour; no channel leaves its byte.
    if (!(x > 0.f))
        x = 0.f;
    else if (x > 1.f)
        x = 1.f;
    return vgx::CColor(lerpByte(a.r, b.r, x), lerpByte(a.g, b.g, x), lerpByte(a.b, b.b, x), lerpByte(a.a, b.a, x));
}

void AniActionColor::colorNode(const AniAction &action, vgx::CSceneNode *node, const vgx::CColor &c)
{
    NodeMaterial &m = Animations::instance()->nodeMaterial(node);
    // The first colour is stored as it is, along with its action's end time. Later colours leave
    // claimTime alone and multiply: 128 with 128 gives 64.
    if (!m.hasColor) {
        m.color = c;
        m.hasColor = true;
        m.claimTime = int32_t(action.endTime());
        return;
    }
    auto product = [](uint8_t have, uint8_t by) { return uint8_t(std::trunc(have / 255.0 * by)); };
    m.color = vgx::CColor(product(m.color.r, c.r), product(m.color.g, c.g), product(m.color.b, c.b),
                          product(m.color.a, c.a));
}

bool AniActionColor::applyFrame(uint32_t t, float ratio, int, int)
{
    if (m_mapKeyFrameData.empty())
        return true;
    if (m_colorsRevision != keyRevision()) {
        m_colors = colors();
        m_colorsRevision = keyRevision();
    }
    const auto &ends = m_colors;
    const vgx::CColor now = mix(ends.first, ends.second, ratio);
    visitNodeValues(*this, t, [&](const AniNodePtr &node, int stage) {
        // Elements whose stage is below zero get the start colour, those above zero the end
        // colour, and the rest the mix.
        colorNode(*this, node.get(), stage < 0 ? ends.first : (stage > 0 ? ends.second : now));
    });
    return true;
}
