#pragma once
#include "AniAction.h"

#include <vgx/CColor.h>
#include <vgx/CVec3.h>

#include <QString>

#include <vector>

class DistDimensionNode;

// Shows a dimension in the 3D view within its span: a distance (kind 28),
// an angle (29) or a text label (30). Its points and looks live in its
// first key frame; the last key frame only ends the span. It owns the
// scene node that draws it, rebuilt at every change and attached to the
// compositor's viewer by the first frame that shows it.
class AniActionDim : public AniAction
{
public:
    AniActionDim();
    AniActionDim(uint32_t start, uint32_t end, const QString &content, const std::vector<vgx::CVec3f> &points);
    AniActionDim(const AniActionDim &o);
    ~AniActionDim() override;

    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    bool update(uint32_t t) override;
    AniAction *clone() const override;
    void changed(bool reapply) override;
    void detachFromView() override;

    vgx::CColor color() const;
    QString content() const;
    int effectTime() const;
    bool fadeInOut() const;
    int fontSize() const;
    int lineWidth() const;
    std::vector<vgx::CVec3f> points() const;
    bool twinkle() const;
    vgx::CColor twinkleColor() const;
    DistDimensionNode *dimensionNode() const { return m_node; }

    void setColor(const vgx::CColor &colour);
    void setContent(const QString &content);
    void setEffectTime(int ms);
    void setFadeInOut(bool on);
    void setFontSize(int size);
    void setLineWidth(int width);
    void setPoints(const std::vector<vgx::CVec3f> &points);
    void setTwinkle(bool on);
    void setTwinkleColor(const vgx::CColor &colour);

    // Opacity 0..1 at document time t for a frame at the key-frame ratio,
    // and whether the blink shows the twinkle colour then.
    float opacityAt(uint32_t t, float ratio, bool &blinkOn) const;

private:
    DistDimensionNode *m_node = nullptr;
};
