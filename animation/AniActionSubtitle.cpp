/*
 * Shows a subtitle as a text overlay on the view for the time its action covers. All settings live
 * in the data of the first key frame, and the getters and setters work on that data, so there is
 * no second copy to keep in step. The overlay is derived from it: changed builds it hidden,
 * applyFrame puts it on the viewer and wipes it in, and update hides it when the action is not
 * shown. Until changed has run there is no text, and applyFrame has nothing to draw.
 */
#include "AniActionSubtitle.h"

#include "AniActionFactory.h"
#include "AniActionKinds.h"
#include "AniActionManager.h"
#include "Animations.h"
#include "KeyFrameCodecs.h"
#include "ViewOverlay.h"

#include <TextEntity.h>

#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <algorithm>
#include <cstdlib>

namespace {

const char *const kContent = "content";
const char *const kColor = "color";
const char *const kBgColor = "bgColor";
const char *const kFontSize = "fontSize";
const char *const kEffectType = "effectType";
const char *const kEffectTime = "effectTime";
const char *const kPos = "pos";
const char *const kText2Speech = "isText2Speech";
const char *const kTextEqSpeechTime = "isTextEqSpeechTime";
constexpr int kVisiblePart = 4;

// An action being loaded starts without the default key frames; a new one gets them from its start
// and end.
AniAction *createSubtitle(int, uint32_t start, uint32_t end, bool loading)
{
    return loading ? new AniActionSubtitle : new AniActionSubtitle(start, end);
}

const AniActionKindRegistration s_registration({AniKindSubtitle}, &createSubtitle);

} // namespace

AniActionSubtitle::AniActionSubtitle() : AniAction(AniKindSubtitle)
{
    m_holdBeforeFirst = false;
    m_holdAfterLast = false;
}

AniActionSubtitle::AniActionSubtitle(uint32_t start, uint32_t end) : AniActionSubtitle()
{
    KeyFrame first(start, Json::Value(Json::objectValue));
    first.data[kContent] = "字幕内容...";
    first.setColor(kColor, vgx::CColor(0, 0, 0, 255));
    first.setColor(kBgColor, vgx::CColor(255, 255, 255, 100));
    first.data[kFontSize] = 30;
    first.data[kEffectType] = 0;
    first.data[kEffectTime] = 1000;
    first.data[kPos] = formatVec2(vgx::CVec2f(0.45f, 0.05f));
    first.data[kText2Speech] = true;
    first.data[kTextEqSpeechTime] = true;
    // The end key is written before the start key on purpose: if both times are equal they share
    // one map entry, and the one holding the settings must win.
    m_mapKeyFrameData[end] = KeyFrame(end, Json::Value());
    m_mapKeyFrameData[start] = first;
}

// Only the base part is copied. The overlay belongs to one action, so a clone has none until its
// own changed runs.
AniActionSubtitle::AniActionSubtitle(const AniActionSubtitle &o) : AniAction(o) {}

AniActionSubtitle::~AniActionSubtitle()
{
    dropOverlay();
}

AniAction *AniActionSubtitle::clone() const
{
    return new AniActionSubtitle(*this);
}

void AniActionSubtitle::detachFromView()
{
    dropOverlay();
}

void AniActionSubtitle::dropOverlay()
{
    takeOffView(m_text);
}

QString AniActionSubtitle::content() const
{
    return QString::fromStdString(firstKeyFrame().textValue(kContent));
}

vgx::CColor AniActionSubtitle::color() const
{
    return firstKeyFrame().color(kColor);
}

vgx::CColor AniActionSubtitle::backgroundColor() const
{
    return firstKeyFrame().color(kBgColor);
}

int AniActionSubtitle::fontSize() const
{
    return firstKeyFrame().intValue(kFontSize);
}

int AniActionSubtitle::effectType() const
{
    return firstKeyFrame().intValue(kEffectType);
}

int AniActionSubtitle::effectTime() const
{
    return firstKeyFrame().intValue(kEffectTime);
}

vgx::CVec2f AniActionSubtitle::position() const
{
    return parseVec2(firstKeyFrame().textValue(kPos));
}

bool AniActionSubtitle::isText2Speech() const
{
    return firstKeyFrame().boolValue(kText2Speech);
}

bool AniActionSubtitle::isTextEqSpeechTime() const
{
    return firstKeyFrame().boolValue(kTextEqSpeechTime);
}

void AniActionSubtitle::setContent(const QString &text)
{
    writeFirstKey(kContent, text.toStdString());
}

void AniActionSubtitle::setColor(const vgx::CColor &colour)
{
    writeFirstKey(kColor, Json::UInt(colour.ToInteger()));
}

// The alpha of this colour is stored as a transparency in percent, not as an opacity; changed
// converts it when it builds the text.
void AniActionSubtitle::setBackgroundColor(const vgx::CColor &colour, bool preview)
{
    writeFirstKey(kBgColor, Json::UInt(colour.ToInteger()), preview);
}

void AniActionSubtitle::setFontSize(int size)
{
    writeFirstKey(kFontSize, size);
}

void AniActionSubtitle::setEffectType(int type)
{
    writeFirstKey(kEffectType, type);
}

void AniActionSubtitle::setEffectTime(int ms)
{
    writeFirstKey(kEffectTime, ms);
}

void AniActionSubtitle::setPosition(const vgx::CVec2f &pos)
{
    // The text on view is moved only if the write succeeded, and to the position read back from
    // the key frame, so it matches what is stored after formatting.
    if (writeFirstKey(kPos, formatVec2(pos)) && m_text)
        m_text->SetPos(position());
}

void AniActionSubtitle::setSpeech(bool text2Speech, bool textEqSpeechTime)
{
    // Both flags are set in a single edit, so the key frame never holds one new and one old value
    // between two edits.
    editFirstKeyFrame([&](KeyFrame &k) {
        k.data[kText2Speech] = text2Speech;
        k.data[kTextEqSpeechTime] = textEqSpeechTime;
    });
}

int AniActionSubtitle::backgroundAlpha(int transparency)
{
    // Transparency 0 gives 255, 50 gives 127 and 100 gives 0; larger values would turn negative
    // and are clamped to 0.
    return std::clamp(int(255 - transparency * 2.55), 0, 255);
}

float AniActionSubtitle::wipeRatio(uint32_t t) const
{
    // With an effect time of 1000 and a start of 2000, time 2250 gives 0.25 and anything from 3000
    // on gives 1. An effect time of 0 or less gives 1 at once and never reaches the division. The
    // 64-bit casts keep a time before the start from wrapping.
    const int effect = effectTime();
    const int64_t elapsed = std::llabs(int64_t(t) - int64_t(startTime()));
    return elapsed < effect ? float(elapsed) / float(effect) : 1.0f;
}

vgx::CVec3f AniActionSubtitle::wipeDirection(int effectType)
{
    switch (effectType) {
    case 2: return {1, 0, 0};
    case 3: return {0, 0, 1};
    case 4: return {0, 0, -1};
    // Covers effect type 1 and any unknown type; types below 1 do not get here from applyFrame,
    // which clears the clip instead.
    default: return {-1, 0, 0};
    }
}

void AniActionSubtitle::changed(bool reapply)
{
    dropOverlay();
    const double h = AniActionManager::instance()->overlayViewHeight();
    vgx::CColor background = backgroundColor();
    background.a = uint8_t(backgroundAlpha(background.a));
    // The font size scales with the view height and equals pixels at a height of 666: size 30
    // becomes 60 at 1332, and 45 at 1000 after rounding down.
    const float pixels = float(int(h * fontSize() / 666.0));
    m_text = new TextEntity(position(), content().toStdWString(), pixels, color(), background);
    m_text->SetOutline(true);
    m_text->SetVisible(kVisiblePart, false);
    // The base comes last, so that a reapply it triggers finds the new text and not the dropped
    // one.
    AniAction::changed(reapply);
}

// Returns true even when nothing could be drawn. Beyond the viewer test the text has a viewer,
// which SetDirty below relies on.
bool AniActionSubtitle::applyFrame(uint32_t t, float, int, int)
{
    const float ratio = wipeRatio(t);
    const int type = effectType();
    if (!m_text)
        return true;
    // Nothing to show on before a viewer is given.
    if (!m_text->GetViewer() && !putOnView(m_text.get(), Animations::instance()->viewer()))
        return true;
    m_text->SetVisible(kVisiblePart, true);
    if (type < 1)
        m_text->ClearClip();
    else
        m_text->SetClip(ratio, wipeDirection(type));
    m_text->GetViewer()->SetDirty();
    return true;
}

bool AniActionSubtitle::update(uint32_t t)
{
    const bool shown = AniAction::update(t);
    // applyFrame only ever makes the text visible, so without this the subtitle would stay on view
    // after its time.
    if (!shown && m_text)
        m_text->SetVisible(kVisiblePart, false);
    return shown;
}

// Looks at the speech flag alone: a disabled or empty subtitle still counts here, unlike in the
// manager's narration. Null and other kinds of action give false.
bool subtitleIsSpoken(const AniAction *action)
{
    auto *subtitle = dynamic_cast<const AniActionSubtitle *>(action);
    return subtitle && subtitle->isText2Speech();
}

bool subtitleFollowsSpeech(const AniAction *action)
{
    auto *subtitle = dynamic_cast<const AniActionSubtitle *>(action);
    return subtitle && subtitle->speechSetsDuration();
}
