#pragma once
#include <vgx/CColor.h>
#include <vgx/CPlaneCoef.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>

#include "vgx/CShaderProgram.h"
#include "vgx/CTextureState.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vgx {

// Compare functions: the GL order (value = GL enum - 0x200).
enum EnCompareFunction {
    CMP_NEVER = 0,
    CMP_LESS = 1,
    CMP_EQUAL = 2,
    CMP_LEQUAL = 3,
    CMP_GREATER = 4,
    CMP_NOTEQUAL = 5,
    CMP_GEQUAL = 6,
    CMP_ALWAYS = 7,
};

// Scene blending: 0 alpha blending (source alpha, 1 - source alpha),
// 5 opaque (blending off), 1 additive.
enum EnSceneBlending {
    BLEND_ALPHA = 0,
    BLEND_ADD = 1,
    BLEND_OPAQUE = 5,
};

// Face mode: 0 front faces only (back faces culled), 1 back only, 2 both.
enum EnFaceMode {
    FACE_FRONT = 0,
    FACE_BACK = 1,
    FACE_BOTH = 2,
};

// Render state of renderables and nodes. Every attribute carries a "set"
// flag; a node's state set overrides a renderable's for the attributes it
// sets (the nearest node wins). Defaults are what an unset attribute means.
class CStateSet : public CReferenced {
public:
    enum Attribute : uint32_t {
        ATTR_AMBIENT = 1u << 0,
        ATTR_DIFFUSE = 1u << 1,
        ATTR_SPECULAR = 1u << 2,
        ATTR_EMISSIVE = 1u << 3,
        ATTR_SHININESS = 1u << 4,
        ATTR_LIGHTING = 1u << 5,
        ATTR_TWO_SIDED = 1u << 6,
        ATTR_BLENDING = 1u << 7,
        ATTR_DEPTH_TEST = 1u << 8,
        ATTR_DEPTH_FUNC = 1u << 9,
        ATTR_DEPTH_WRITE = 1u << 10,
        ATTR_ALPHA_TEST = 1u << 11,
        ATTR_FACE_MODE = 1u << 12,
        ATTR_LINE_WIDTH = 1u << 13,
        ATTR_LINE_STIPPLE = 1u << 14,
        ATTR_POLYGON_OFFSET = 1u << 15,
        ATTR_CLIP_PLANES = 1u << 16,
        ATTR_SHADER = 1u << 17,
        ATTR_TEXTURE = 1u << 18,
        ATTR_POINT_SIZE = 1u << 19,
    };

    CStateSet() = default;

    bool IsSet(Attribute a) const { return (m_set & a) != 0; }
    uint32_t SetMask() const { return m_set; }
    void Unset(Attribute a) { m_set &= ~uint32_t(a); changed(); }
    // Changes with every edit; no two edited sets share a version.
    uint64_t Version() const { return m_version; }

    // Material. SetMaterial sets the diffuse and the ambient colour.
    void SetMaterial(const CColor &c) { m_diffuse = c; m_ambient = c; mark(ATTR_DIFFUSE | ATTR_AMBIENT); }
    void SetAmbient(const CColor &c) { m_ambient = c; mark(ATTR_AMBIENT); }
    void SetDiffuse(const CColor &c) { m_diffuse = c; mark(ATTR_DIFFUSE); }
    void SetSpecular(const CColor &c) { m_specular = c; mark(ATTR_SPECULAR); }
    void SetEmissive(const CColor &c) { m_emissive = c; mark(ATTR_EMISSIVE); }
    void SetShininess(float s) { m_shininess = s; mark(ATTR_SHININESS); }
    const CColor &GetAmbient() const { return m_ambient; }
    const CColor &GetDiffuse() const { return m_diffuse; }
    const CColor &GetSpecular() const { return m_specular; }
    const CColor &GetEmissive() const { return m_emissive; }
    float GetShininess() const { return m_shininess; }

    void SetLightingEnabled(bool on) { m_lighting = on; mark(ATTR_LIGHTING); }
    bool IsLightingEnabled() const { return m_lighting; }
    void SetLightModelTwoSided(bool on) { m_twoSided = on; mark(ATTR_TWO_SIDED); }
    bool IsLightModelTwoSided() const { return m_twoSided; }

    // 0 alpha blend, 5 opaque; SetBlendingEnabled(false) turns it off.
    void SetSceneBlending(int mode) { m_blending = mode; m_blendOn = mode != BLEND_OPAQUE; mark(ATTR_BLENDING); }
    void SetBlendingEnabled(bool on) { m_blendOn = on; mark(ATTR_BLENDING); }
    int GetSceneBlending() const { return m_blending; }
    bool IsBlendingEnabled() const { return m_blendOn; }

    void SetDepthTestEnabled(bool on) { m_depthTest = on; mark(ATTR_DEPTH_TEST); }
    void SetDepthTestFunction(int f) { m_depthFunc = f; mark(ATTR_DEPTH_FUNC); }
    void SetDepthWriteEnabled(bool on) { m_depthWrite = on; mark(ATTR_DEPTH_WRITE); }
    bool IsDepthTestEnabled() const { return m_depthTest; }
    int GetDepthTestFunction() const { return m_depthFunc; }
    bool IsDepthWriteEnabled() const { return m_depthWrite; }

    // Fragments pass when alpha <func> reference; CMP_ALWAYS disables.
    void SetAlphaTestFunction(int f) { m_alphaFunc = f; mark(ATTR_ALPHA_TEST); }
    void SetAlphaTestReferenceValue(float v) { m_alphaRef = v; mark(ATTR_ALPHA_TEST); }
    int GetAlphaTestFunction() const { return m_alphaFunc; }
    float GetAlphaTestReferenceValue() const { return m_alphaRef; }

    void SetFaceMode(int mode) { m_faceMode = mode; mark(ATTR_FACE_MODE); }
    int GetFaceMode() const { return m_faceMode; }

    void SetLineWidth(float w) { m_lineWidth = w; mark(ATTR_LINE_WIDTH); }
    float GetLineWidth() const { return m_lineWidth; }
    void SetPointSize(float s) { m_pointSize = s; mark(ATTR_POINT_SIZE); }
    float GetPointSize() const { return m_pointSize; }
    // 16-bit pattern, bit 0 first, each bit repeated factor times; 0xFFFF solid.
    void SetLineStipple(int factor, uint16_t pattern) { m_stippleFactor = factor; m_stipple = pattern; mark(ATTR_LINE_STIPPLE); }
    int GetLineStippleFactor() const { return m_stippleFactor; }
    uint16_t GetLineStipplePattern() const { return m_stipple; }
    bool IsLineStippled() const { return m_stipple != 0xFFFF; }

    void SetPolygonOffset(float factor, float units) { m_offsetFactor = factor; m_offsetUnits = units; mark(ATTR_POLYGON_OFFSET); }
    void SetPolygonOffsetEnabled(bool on) { m_offsetOn = on; mark(ATTR_POLYGON_OFFSET); }
    bool IsPolygonOffsetEnabled() const { return m_offsetOn; }
    float GetPolygonOffsetFactor() const { return m_offsetFactor; }
    float GetPolygonOffsetUnits() const { return m_offsetUnits; }

    // Clip planes keep a*x + b*y + c*z + d >= 0 (world space). Up to 8 are
    // used (indices 0..7); more are ignored.
    static constexpr int kMaxClipPlanes = 8;
    void SetClipPlanesEnabled(bool on) { m_clipOn = on; mark(ATTR_CLIP_PLANES); }
    bool IsClipPlanesEnabled() const { return m_clipOn; }
    void AddClipPlane(int index, double a, double b, double c, double d) {
        m_clipPlanes[index] = CPlaneCoef(a, b, c, d);
        m_clipOn = true;
        mark(ATTR_CLIP_PLANES);
    }
    void RemoveClipPlane(int index) { m_clipPlanes.erase(index); mark(ATTR_CLIP_PLANES); }
    void RemoveAllClipPlanes() { m_clipPlanes.clear(); mark(ATTR_CLIP_PLANES); }
    const std::map<int, CPlaneCoef> &GetClipPlanes() const { return m_clipPlanes; }
    // Cut faces of clipped closed meshes drawn filled.
    void EnableClipPlaneFillFace(bool on) { m_clipFill = on; mark(ATTR_CLIP_PLANES); }
    bool IsClipPlaneFillFace() const { return m_clipFill; }

    void SetShaderProgram(CShaderProgram *p) { m_shader = p; mark(ATTR_SHADER); }
    CShaderProgram *GetShaderProgram() const { return m_shader.get(); }

    // Texture states by unit (unit 0 is the one drawn).
    CTextureState *CreateTextureState(int unit = 0);
    CTextureState *GetTextureState(int unit = 0) const;
    void RemoveTextureState(int unit);
    void RemoveAllTextureStates() { m_textures.clear(); mark(ATTR_TEXTURE); }
    int GetTextureStateCount() const { return int(m_textures.size()); }

    // A copy with its own texture states; textures themselves are shared.
    CStateSet *Clone() const;
    // Takes the attributes other sets, leaving the rest.
    void Override(const CStateSet &other);
    // Same attribute values (texture states compared by texture and matrix).
    bool SameAs(const CStateSet &other) const;

    // Whether drawing with this state blends (alpha below 255 or blending 0).
    bool IsTransparent() const;
    // Called after an edit through a non-setter (bumps the version).
    void Changed() { changed(); }

protected:
    ~CStateSet() override = default;

private:
    void mark(uint32_t a) { m_set |= a; changed(); }
    void changed();

    uint32_t m_set = 0;
    uint64_t m_version = 1;
    CColor m_ambient{51, 51, 51, 255}, m_diffuse{204, 204, 204, 255}, m_specular{0, 0, 0, 255}, m_emissive{0, 0, 0, 255};
    float m_shininess = 0;
    bool m_lighting = true, m_twoSided = false;
    int m_blending = BLEND_OPAQUE;
    bool m_blendOn = false;
    bool m_depthTest = true, m_depthWrite = true;
    int m_depthFunc = CMP_LESS;
    int m_alphaFunc = CMP_ALWAYS;
    float m_alphaRef = 0;
    int m_faceMode = FACE_BOTH; // unset: both faces, whatever the winding
    float m_lineWidth = 1, m_pointSize = 1;
    int m_stippleFactor = 1;
    uint16_t m_stipple = 0xFFFF;
    bool m_offsetOn = false;
    float m_offsetFactor = 0, m_offsetUnits = 0;
    bool m_clipOn = false, m_clipFill = false;
    std::map<int, CPlaneCoef> m_clipPlanes;
    CRefPtr<CShaderProgram> m_shader;
    std::map<int, CRefPtr<CTextureState>> m_textures;
};

} // namespace vgx
