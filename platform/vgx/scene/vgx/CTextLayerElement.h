#pragma once
#include <vgx/CColor.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include "vgx/CLayerElement.h"

#include <QImage>
#include <QString>

#include <memory>

namespace vgx {

// Text on a background box. pos: the box's lower-left corner as fractions
// of the view (origin lower left). The background colour's alpha is used.
// A wipe clip shows a fraction of the box: direction (1,0,0) reveals from
// the left, (-1,0,0) from the right, (0,0,1) from the bottom, (0,0,-1)
// from the top.
class CTextLayerElement : public CLayerElement {
public:
    CTextLayerElement(const CVec2f &pos, const QString &text, float fontSize, const CColor &textColor,
                      const CColor &background);

    void SetPos(const CVec2f &pos) { m_pos = pos; Changed(); }
    const CVec2f &GetPos() const { return m_pos; }
    void SetText(const QString &t) { m_text = t; Changed(); }
    const QString &GetText() const { return m_text; }
    void SetFontSize(float s) { m_fontSize = s; Changed(); }
    float GetFontSize() const { return m_fontSize; }
    void SetTextColor(const CColor &c) { m_textColor = c; Changed(); }
    const CColor &GetTextColor() const { return m_textColor; }
    void SetBackgroundColor(const CColor &c) { m_background = c; Changed(); }
    const CColor &GetBackgroundColor() const { return m_background; }
    void SetClip(float ratio, const CVec3f &direction);
    void ClearClip();
    bool HasClip() const { return m_clip; }
    // Text alpha 0..255 (multiplies the text colour's alpha).
    void SetTextAlpha(int alpha) { m_textAlpha = alpha; Changed(); }
    int GetTextAlpha() const { return m_textAlpha; }
    void SetFontFamily(const QString &f) { m_family = f; Changed(); }
    // An outline round the glyphs in the colour that stands out from the
    // text's (white round dark text, black round light text).
    void SetOutline(bool on) { m_outline = on; Changed(); }
    bool HasOutline() const { return m_outline; }
    CColor OutlineColor() const;

    QRectF Bounds(const QSize &view) const override;
    void Paint(QPainter &painter, const QSize &view) const override;
    // Box size in pixels.
    QSizeF BoxSize() const;

protected:
    ~CTextLayerElement() override = default;

private:
    CVec2f m_pos;
    QString m_text, m_family;
    float m_fontSize;
    CColor m_textColor, m_background;
    bool m_clip = false;
    float m_clipRatio = 1;
    CVec3f m_clipDir{1, 0, 0};
    int m_textAlpha = 255;
    bool m_outline = false;
};

// Picture from an image file at a pixel size. pos: the picture's lower-left
// corner as fractions of the view. A missing file draws nothing.
class CPictureLayerElement : public CLayerElement {
public:
    CPictureLayerElement(const CVec2f &pos, const QString &path, int width, int height);

    void SetPos(const CVec2f &pos) { m_pos = pos; Changed(); }
    const CVec2f &GetPos() const { return m_pos; }
    void SetData(const CVec2f &pos, const QString &path, int width, int height);
    const QString &GetPath() const { return m_path; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool HasImage() const;

    QRectF Bounds(const QSize &view) const override;
    void Paint(QPainter &painter, const QSize &view) const override;

protected:
    ~CPictureLayerElement() override = default;

private:
    void load();
    CVec2f m_pos;
    QString m_path;
    int m_width, m_height;
    std::shared_ptr<QImage> m_loaded;
};

} // namespace vgx
