/*
 * Draws a dimension or label through a scene node that the action owns. All settings sit in the
 * first key frame: the getters read them there and the setters edit them there. changed() builds
 * the node from these settings, and until it has run there is nothing to show. For each frame,
 * applyFrame attaches the node if needed and sets its colour and opacity from opacityAt, while
 * update hides it when the base class reports false.
 */
#include "AniActionDim.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "Animations.h"
#include "DistDimensionNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// These keys name the settings in the first key frame's JSON. Renaming one would leave existing
// key frame data unread.
const char *const kContent = "content";
const char *const kColor = "color";
const char *const kTwinkle = "twinkle";
const char *const kTwinkleColor = "twinkleColor";
const char *const kFadeInOut = "fadeInOut";
const char *const kEffectTime = "effectTime";
const char *const kLineWidth = "lineWidth";
const char *const kFontSize = "fontSize";
const char *const kPoints = "ptList";

AniAction *createDim(int, uint32_t start, uint32_t end, bool loading)
{
    return loading ? new AniActionDim : new AniActionDim(start, end, QString(), {});
}

const AniActionKindRegistration s_registration({AniKindDistanceDim, AniKindAngleDim, AniKindTextDim}, &createDim);

} // namespace

// The kind starts as AniKindPlain. changed() builds geometry only while m_aniType is one of the
// three dimension kinds.
AniActionDim::AniActionDim() : AniAction(AniKindPlain)
{
    m_holdBeforeFirst = false;
    m_holdAfterLast = false;
}

AniActionDim::AniActionDim(uint32_t start, uint32_t end, const QString &content,
                           const std::vector<vgx::CVec3f> &points)
    : AniActionDim()
{
    KeyFrame first(start, Json::Value(Json::objectValue));
    first.data[kContent] = content.toStdString();
    first.setColor(kColor, vgx::CColor(63, 63, 63, 255));
    first.data[kTwinkle] = false;
    first.setColor(kTwinkleColor, vgx::CColor::Yellow);
    first.data[kFadeInOut] = false;
    first.data[kEffectTime] = 1000;
    first.data[kLineWidth] = 1;
    first.data[kFontSize] = 18;
    first.setPointList(kPoints, points);
    // The end frame goes in first, so if start and end are equal the frame with the settings
    // replaces the empty one.
    m_mapKeyFrameData[end] = KeyFrame(end, Json::Value());
    m_mapKeyFrameData[start] = first;
}

// Copies the base part only and leaves m_node null. Sharing the pointer would make both
// destructors delete the same node; the copy gets its own when changed() runs on it.
AniActionDim::AniActionDim(const AniActionDim &o) : AniAction(o) {}

AniActionDim::~AniActionDim()
{
    delete m_node;
}

AniAction *AniActionDim::clone() const
{
    return new AniActionDim(*this);
}

void AniActionDim::detachFromView()
{
    delete m_node;
    // Cleared so that the destructor does not delete the node again and applyFrame and update skip
    // it. The next changed() builds a new one.
    m_node = nullptr;
}

vgx::CColor AniActionDim::color() const
{
    return firstKeyFrame().color(kColor);
}

QString AniActionDim::content() const
{
    return QString::fromStdString(firstKeyFrame().textValue(kContent));
}

int AniActionDim::effectTime() const
{
    return firstKeyFrame().intValue(kEffectTime);
}

bool AniActionDim::fadeInOut() const
{
    return firstKeyFrame().boolValue(kFadeInOut);
}

int AniActionDim::fontSize() const
{
    return firstKeyFrame().intValue(kFontSize);
}

int AniActionDim::lineWidth() const
{
    return firstKeyFrame().intValue(kLineWidth);
}

std::vector<vgx::CVec3f> AniActionDim::points() const
{
    return firstKeyFrame().pointList(kPoints);
}

bool AniActionDim::twinkle() const
{
    return firstKeyFrame().boolValue(kTwinkle);
}

vgx::CColor AniActionDim::twinkleColor() const
{
    return firstKeyFrame().color(kTwinkleColor);
}

void AniActionDim::setColor(const vgx::CColor &colour)
{
    editFirstKeyFrame([&](KeyFrame &k) { k.setColor(kColor, colour); });
}

void AniActionDim::setContent(const QString &content)
{
    editFirstKeyFrame([&](KeyFrame &k) { k.data[kContent] = content.toStdString(); });
}

void AniActionDim::setEffectTime(int ms)
{
    editFirstKeyFrame([&](KeyFrame &k) { k.data[kEffectTime] = ms; });
}

void AniActionDim::setFadeInOut(bool on)
{
    editFirstKeyFrame([&](KeyFrame &k) { k.data[kFadeInOut] = on; });
}

void AniActionDim::setFontSize(int size)
{
    editFirstKeyFrame([&](KeyFrame &k) { k.data[kFontSize] = size; });
}

void AniActionDim::setLineWidth(int width)
{
    editFirstKeyFrame([&](KeyFrame &k) { k.data[kLineWidth] = width; });
}

void AniActionDim::setPoints(const std::vector<vgx::CVec3f> &points)
{
    editFirstKeyFrame([&](KeyFrame &k) { k.setPointList(kPoints, points); });
}

void AniActionDim::setTwinkle(bool on)
{
    editFirstKeyFrame([&](KeyFrame &k) { k.data[kTwinkle] = on; });
}

void AniActionDim::setTwinkleColor(const vgx::CColor &colour)
{
    editFirstKeyFrame([&](KeyFrame &k) { k.setColor(kTwinkleColor, colour); });
}

void AniActionDim::changed(bool reapply)
{
    // The node is rebuilt as a whole rather than adjusted, so a pointer obtained earlier from
    // dimensionNode() is no longer valid after this.
    delete m_node;
    m_node = new DistDimensionNode(m_aniType);
    const KeyFrame &first = firstKeyFrame();
    const std::vector<vgx::CVec3f> p = first.pointList(kPoints);
    const vgx::CColor colour = first.color(kColor);
    const int size = first.intValue(kFontSize);
    const int width = first.intValue(kLineWidth);
    const QString text = QString::fromStdString(first.textValue(kContent));
    // Exactly three points are needed for every kind, even for text, which uses just the first
    // two. With any other count the node stays without geometry.
    if (p.size() == 3) {
        if (m_aniType == AniKindDistanceDim)
            m_node->buildDistance(p[0], p[1], p[2], colour, size, width);
        else if (m_aniType == AniKindAngleDim)
            m_node->buildAngle(p[0], p[1], p[2], colour, size, width);
        else if (m_aniType == AniKindTextDim)
            m_node->buildText(p[0], p[1], text, colour, size, width);
    }
    if (!text.isEmpty())
        m_node->setContent(text);
    // The base class comes last, so whatever it sets off already finds the new node.
    AniAction::changed(reapply);
}

float AniActionDim::opacityAt(uint32_t t, float ratio, bool &blinkOn) const
{
    const KeyFrame &first = firstKeyFrame();
    const int effect = first.intValue(kEffectTime);
    const bool fading = first.boolValue(kFadeInOut);
    blinkOn = first.boolValue(kTwinkle);
    // Signed 64-bit values let the differences below go negative; unsigned times would wrap
    // around.
    const int64_t start = startTime(), end = endTime();
    const int64_t span = end - start;
    // A span under 2000 ms fades for a tenth of its length at each end, so 1500 ms gives 150 ms.
    // Longer spans use the effect time.
    int64_t h = span < 2000 ? span / 10 : effect;
    if (!fading)
        h = 0;
    const int64_t at = t;
    float a = 1.0f;
    // The two fades would overlap, so the opacity follows the ratio instead. A 3000 ms span with
    // an effect time of 2000 ms comes here, since 4000 exceeds 3000.
    if (span < 2 * h) {
        a = ratio;
    } else if (at <= start + h) {
        // A fade of length 0 is no fade: nothing to divide by.
        a = h > 0 ? float(std::llabs(at - start)) / float(h) : 1.0f;
    } else if (at <= end - h) {
        a = 1.0f;
        // The blink phase runs on the document clock; a period of 0 never
        // shows the twinkle colour.
        if (blinkOn)
            blinkOn = effect > 0 && double(effect) * 0.5 > std::fmod(double(t), double(effect));
    } else {
        // Mirrors the fade in: with the same span, time 4500 gives 1 - 500 / 1000 = 0.5, and the
        // end itself gives 0.
        a = h > 0 ? 1.0f - float(std::llabs(h + at - end)) / float(h) : 1.0f;
    }
    if (!fading)
        a = 1.0f;
    return a;
}

bool AniActionDim::applyFrame(uint32_t t, float ratio, int, int)
{
    bool blinkOn = false;
    const float a = opacityAt(t, ratio, blinkOn);
    if (!m_node)
        return true;
    // A node without a root group is not yet in the scene. Each rebuild makes a new node, so this
    // is checked on every frame.
    if (!m_node->rootGroup())
        m_node->attach(Animations::instance()->viewer());
    m_node->setVisible(true);
    const KeyFrame &first = firstKeyFrame();
    m_node->setColor(blinkOn ? first.color(kTwinkleColor) : first.color(kColor));
    // Scales 0..1 to 0..255 and cuts the fraction, so 0.5 becomes 127. The clamp covers a ratio
    // outside its range.
    m_node->setOpacity(int(std::clamp(a, 0.0f, 1.0f) * 255.0f));
    return true;
}

bool AniActionDim::update(uint32_t t)
{
    const bool shown = AniAction::update(t);
    // Hides the node without deleting it; applyFrame makes it visible again.
    if (!shown && m_node)
        m_node->setVisible(false);
    return shown;
}
