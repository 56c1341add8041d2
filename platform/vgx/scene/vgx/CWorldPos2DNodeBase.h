#pragma once
#include <vgx/CColor.h>
#include <vgx/CVec2.h>

#include "vgx/CVisualNode.h"

#include <QString>

namespace vgx {

// Node whose renderables are given in pixels (x right, y up) around a
// world anchor: drawn and picked in screen space at the anchor's projection,
// at a fixed pixel size scaled by the scaling.
class CWorldPos2DNodeBase : public CVisualNode {
public:
    void SetAnchor(const CVec3f &a);
    const CVec3f &GetAnchor() const { return m_anchor; }
    // World anchor including the node's transform.
    CVec3f GetWorldAnchor() const;
    void SetOffset(const CVec3f &o);
    const CVec3f &GetOffset() const { return m_offset; }
    void SetScaling(const CVec2f &s);
    const CVec2f &GetScaling() const { return m_scaling; }
    bool IsScreenAligned() const override { return true; }
    // Pixel box around the anchor (x right, y up), scaling applied.
    virtual CBox3f GetPixelBox() const;
    // Anchors have no world extent.
    CBox3f GetBoundingBox() override;
    CBox3f GetAllBoundingBoxWithInvisible() override { return GetBoundingBox(); }

protected:
    CWorldPos2DNodeBase() = default;
    ~CWorldPos2DNodeBase() override = default;

    CVec3f m_anchor;
    CVec3f m_offset;
    CVec2f m_scaling{1, 1};
};

// Screen-facing vector graphics of fixed pixel size: triangles in pixels
// with a colour per vertex.
class CVectorGraphics2D : public CWorldPos2DNodeBase {
public:
    CVectorGraphics2D(const std::vector<CVec3f> &pixelVertices, const std::vector<CColor> &colors,
                      const CVec3f &anchor, const CVec3f &offset = {0, 0, 0}, bool flag = false,
                      const CVec2f &tolerance = {0.1f, 0.1f}, int mode = 0, const CVec2f &scaling = {1, 1});

protected:
    ~CVectorGraphics2D() override = default;
};

// Screen-facing text label at a world anchor. Alignment: 0 text starts at
// the anchor (left, baseline box bottom), 1 centred on the anchor, 2 ends at
// the anchor, 3 centred above the anchor. margin: pixels around the text.
class CVectorText2D : public CWorldPos2DNodeBase {
public:
    CVectorText2D(const CVec3f &anchor, const CVec3f &offset, const QString &text, const QString &fontName = {},
                  float size = 15, const CColor &color = CColor::White, int alignment = 1,
                  const CVec2f &margin = {5, 5}, int mode = 0, const CVec2f &scaling = {1, 1});

    void SetText(const QString &t);
    const QString &GetText() const { return m_text; }
    void SetColor(const CColor &c);
    // Colour drawn: the node state set's diffuse when it sets one.
    CColor GetEffectiveColor() const;
    const CColor &GetColor() const { return m_color; }
    void SetSize(float s);
    float GetSize() const { return m_size; }
    void SetFontName(const QString &f);
    const QString &GetFontName() const { return m_font; }
    void SetAlignment(int a);
    int GetAlignment() const { return m_alignment; }
    const CVec2f &GetMargin() const { return m_margin; }
    CBox3f GetPixelBox() const override;
    // Text extent in pixels (without margins, unscaled).
    CVec2f MeasureText() const;

protected:
    ~CVectorText2D() override = default;

private:
    QString m_text, m_font;
    float m_size;
    CColor m_color;
    int m_alignment;
    CVec2f m_margin;
};

} // namespace vgx
