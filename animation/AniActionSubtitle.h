#pragma once
#include "AniAction.h"

#include <vgx/CColor.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <QString>

class TextEntity;

// A line of text over the 3D view within the span, revealed by a wipe
// after its start and narrated in the video when asked. Its text and
// looks live in the first key frame; the last key frame ends the span,
// which may follow the length of the narration.
class AniActionSubtitle : public AniAction
{
public:
    AniActionSubtitle();
    AniActionSubtitle(uint32_t start, uint32_t end);
    AniActionSubtitle(const AniActionSubtitle &o);
    ~AniActionSubtitle() override;

    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    bool update(uint32_t t) override;
    AniAction *clone() const override;
    void changed(bool reapply) override;
    void detachFromView() override;

    QString content() const;
    vgx::CColor color() const;
    // The fourth component is the transparency in percent, not an alpha.
    vgx::CColor backgroundColor() const;
    int fontSize() const;
    int effectType() const;
    int effectTime() const;
    vgx::CVec2f position() const;
    bool isText2Speech() const;
    bool isTextEqSpeechTime() const;
    bool speechSetsDuration() const { return isText2Speech() && isTextEqSpeechTime(); }
    TextEntity *textEntity() const { return m_text.get(); }

    void setContent(const QString &text);
    void setColor(const vgx::CColor &colour);
    void setBackgroundColor(const vgx::CColor &colour, bool preview = false);
    void setFontSize(int size);
    void setEffectType(int type);
    void setEffectTime(int ms);
    void setPosition(const vgx::CVec2f &pos);
    void setSpeech(bool text2Speech, bool textEqSpeechTime);

    // The wipe at document time t: its ratio (0 at the start, 1 once the
    // effect time has passed) and the direction of the effect type.
    float wipeRatio(uint32_t t) const;
    static vgx::CVec3f wipeDirection(int effectType);
    // The background's alpha for a transparency in percent.
    static int backgroundAlpha(int transparency);

private:
    void dropOverlay();

    vgx::CRefPtr<TextEntity> m_text;
};

// True for a subtitle whose first key frame asks for narration.
bool subtitleIsSpoken(const AniAction *action);
// True for a subtitle that is narrated and whose span follows the speech.
bool subtitleFollowsSpeech(const AniAction *action);
