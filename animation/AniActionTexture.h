#pragma once
// The key-frame key "gobalTime" is spelt as the stored documents spell it.
#include "AniAction.h"

#include <vgx/CMatrix4.h>
#include <vgx/CVec2.h>

#include <QImage>
#include <QString>

// Lays an image over its elements as a texture that flows in a direction
// at a speed. The image travels in the document as Base64 text; its first
// key frame keeps the MD5 of that text, and the image is written to
// "texture/<object id>.jpg" (".png" with alpha) below the project's
// application folder when it is shown.
class AniActionTexture : public AniAction
{
public:
    explicit AniActionTexture(int aniType = AniKindTexture);
    AniActionTexture(int aniType, uint32_t start, uint32_t end);
    AniActionTexture(const AniActionTexture &o);
    ~AniActionTexture() override;

    void fromJson(const Json::Value &object) override;
    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    AniAction *clone() const override;
    void changed(bool reapply) override;

    const QString &content() const { return m_content; }
    void setContent(const QString &base64);
    int speed() const;
    int rotate() const;
    int dirRotate() const;
    bool globalTime() const;
    vgx::CVec2f positionOffset() const;
    vgx::CVec2f scale() const;
    void setSpeed(int speed);
    void setGlobalTime(bool on);
    void setScale(const vgx::CVec2f &scale);
    void setRotate(int degrees, bool preview = false);
    void setDirRotate(int degrees, bool preview = false);
    void setPositionOffset(const vgx::CVec2f &offset, bool preview = false);

    // The texture-coordinate matrix at progress x (0..1) of a span of
    // durationMs: the flow along (0, 1) turned by dirRotate degrees, one
    // texture unit per second at speed 50, plus 100 x the offset; then the
    // rotation by rotate degrees and the scale (at least 1e-6).
    static vgx::CMatrix4f textureMatrix(uint32_t durationMs, int speed, int rotate, int dirRotate,
                                        const vgx::CVec2f &offset, const vgx::CVec2f &scale, float x);
    // The lower-case MD5 hex of the text's UTF-8 bytes.
    static QString contentKey(const QString &base64);
    // The image of Base64 text, at most 2048 pixels a side (larger ones are
    // scaled down); null for text that is no image or an image too large
    // to take. Each content is decoded once while the decoded pictures fit
    // their shared budget.
    static QImage decodeImage(const QString &base64);

private:
    void writeFirst(const char *key, const Json::Value &value, bool preview);
    QImage image() const;

    QString m_content;
};
