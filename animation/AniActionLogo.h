#pragma once
#include "AniAction.h"

#include <vgx/CRefPtr.h>
#include <vgx/CVec2.h>

#include <QSize>
#include <QString>

class PictureEntity;

// A still picture over the 3D view: a picture (kind 31) or a logo (32).
// The image travels in the document as Base64 text in the first key
// frame, with its place (fractions of the view from the lower left) and
// its size (pixels at a view 666 high). Every change of a registered
// action writes the image to "logo/<unID>.jpg" (".png" with alpha) below
// the project's application folder and shows it through a new overlay;
// the overlay does not follow the time line.
class AniActionLogo : public AniAction
{
public:
    AniActionLogo();
    AniActionLogo(uint32_t start, uint32_t end);
    AniActionLogo(const AniActionLogo &o);
    ~AniActionLogo() override;

    bool applyFrame(uint32_t t, float ratio, int keyA, int keyB) override;
    bool update(uint32_t t) override;
    AniAction *clone() const override;
    void changed(bool reapply) override;
    void detachFromView() override;

    QString content() const;
    vgx::CVec2f position() const;
    QSize size() const;
    PictureEntity *pictureEntity() const { return m_picture.get(); }

    void setContent(const QString &base64);
    void setPosition(const vgx::CVec2f &pos);
    void setSize(const QSize &size);

    // The file the picture of the action goes to: ".png" when the image has
    // an alpha channel, else ".jpg".
    static QString pictureFile(uint32_t id, bool alpha);

private:
    void dropOverlay();

    vgx::CRefPtr<PictureEntity> m_picture;
};
