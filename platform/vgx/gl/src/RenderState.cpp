/*
 * Flattens state sets into an RState, the plain block of values that drawing reads. Reset loads
 * the defaults, then Apply is called once per set, and a later call overrides earlier ones for the
 * attributes in its mask. Hash reduces the result to one number.
 */
#include "RenderState.h"

#include <vgx/CTextureState.h>

namespace vgx {

namespace {

void color(float *out, const CColor &c)
{
    out[0] = c.Rf();
    out[1] = c.Gf();
    out[2] = c.Bf();
    out[3] = c.Af();
}

} // namespace

// The defaults come from a fresh CStateSet and are built once. Apply doesn't touch vertexColor, so
// it is zero after this and the caller sets it.
void RState::Reset()
{
    static const RState defaults = [] {
        RState r;
        CRefPtr<CStateSet> s = new CStateSet;
        r.Apply(*s, ~0u);
        return r;
    }();
    *this = defaults;
}

void RState::Apply(const CStateSet &s, uint32_t m)
{
    using A = CStateSet;
    if (m & A::ATTR_AMBIENT) color(ambient, s.GetAmbient());
    if (m & A::ATTR_DIFFUSE) color(diffuse, s.GetDiffuse());
    if (m & A::ATTR_SPECULAR) color(specular, s.GetSpecular());
    if (m & A::ATTR_EMISSIVE) color(emissive, s.GetEmissive());
    if (m & A::ATTR_SHININESS) shininess = s.GetShininess();
    if (m & A::ATTR_LIGHTING) lighting = s.IsLightingEnabled();
    if (m & A::ATTR_TWO_SIDED) twoSided = s.IsLightModelTwoSided();
    if (m & A::ATTR_BLENDING) {
        blend = s.IsBlendingEnabled();
        blendMode = s.GetSceneBlending();
    }
    if (m & A::ATTR_DEPTH_TEST) depthTest = s.IsDepthTestEnabled();
    if (m & A::ATTR_DEPTH_FUNC) depthFunc = s.GetDepthTestFunction();
    if (m & A::ATTR_DEPTH_WRITE) depthWrite = s.IsDepthWriteEnabled();
    if (m & A::ATTR_ALPHA_TEST) {
        alphaFunc = s.GetAlphaTestFunction();
        alphaRef = s.GetAlphaTestReferenceValue();
    }
    if (m & A::ATTR_FACE_MODE) faceMode = s.GetFaceMode();
    if (m & A::ATTR_LINE_WIDTH) lineWidth = s.GetLineWidth();
    if (m & A::ATTR_POINT_SIZE) pointSize = s.GetPointSize();
    if (m & A::ATTR_LINE_STIPPLE) {
        stippleFactor = s.GetLineStippleFactor();
        stipple = s.GetLineStipplePattern();
    }
    if (m & A::ATTR_POLYGON_OFFSET) {
        // A nonzero factor or units turns the offset on even when the set's own switch is off.
        offset = s.IsPolygonOffsetEnabled() || s.GetPolygonOffsetFactor() != 0 || s.GetPolygonOffsetUnits() != 0;
        offsetFactor = s.GetPolygonOffsetFactor();
        offsetUnits = s.GetPolygonOffsetUnits();
    }
    if (m & A::ATTR_CLIP_PLANES) {
        // The planes replace the earlier ones, not add to them. Zeroing the array keeps leftovers,
        // say from three planes cut to one, out of Hash.
        std::memset(clip, 0, sizeof(clip));
        clipCount = 0;
        if (s.IsClipPlanesEnabled()) {
            // Planes beyond the eighth are ignored.
            for (const auto &kv : s.GetClipPlanes()) {
                if (clipCount >= CStateSet::kMaxClipPlanes) break;
                const CPlaneCoef &p = kv.second;
                float *c = clip[clipCount++];
                c[0] = float(p.a);
                c[1] = float(p.b);
                c[2] = float(p.c);
                c[3] = float(p.d);
            }
        }
        clipFill = s.IsClipPlaneFillFace() && clipCount > 0;
    }
    if (m & A::ATTR_SHADER) shader = s.GetShaderProgram();
    if (m & A::ATTR_TEXTURE) {
        const CTextureState *t = s.GetTextureState(0);
        // Stored as a bare pointer, so the texture state must outlive this object's use.
        texture = (t && t->GetTexture() && t->GetTexture()->IsValid()) ? t : nullptr;
    }
}

// Mixes in the raw bytes, padding included, which is why the constructor zeroes the whole object.
// Pointers count by address, so equal textures in different objects hash differently.
uint64_t RState::Hash() const
{
    const auto *p = reinterpret_cast<const uint8_t *>(this);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof(*this); ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace vgx
