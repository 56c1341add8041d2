/*
 * Holds render attributes together with m_set, a bit mask that tells Override() which of them to
 * pass on to another set. Texture states are reference counted and keyed by unit. Changes draw a
 * new version from the look stamp, so that users of the set can notice them.
 */
#include "vgx/CStateSet.h"

#include "vgx/SceneStamp.h"

namespace vgx {

void CStateSet::changed()
{
    m_version = SceneStamp::BumpLook();
}

CTextureState *CStateSet::CreateTextureState(int unit)
{
    // Indexing adds an empty slot for a new unit, which is filled right away. A unit that already
    // has a state keeps it, so repeated calls return the same object.
    CRefPtr<CTextureState> &slot = m_textures[unit];
    if (!slot) slot = new CTextureState;
    mark(ATTR_TEXTURE);
    return slot.get();
}

CTextureState *CStateSet::GetTextureState(int unit) const
{
    // Uses find() because indexing would add an empty entry for an unknown unit.
    auto it = m_textures.find(unit);
    return it == m_textures.end() ? nullptr : it->second.get();
}

void CStateSet::RemoveTextureState(int unit)
{
    m_textures.erase(unit);
    mark(ATTR_TEXTURE);
}

CStateSet *CStateSet::Clone() const
{
    auto *c = new CStateSet(*this);
    // The member-wise copy still points to the original's texture states; cloning each one lets
    // the two sets be edited apart.
    for (auto &kv : c->m_textures) kv.second = kv.second->Clone();
    c->m_version = SceneStamp::BumpLook();
    return c;
}

void CStateSet::Override(const CStateSet &o)
{
    const uint32_t s = o.m_set;
    if (s & ATTR_AMBIENT) m_ambient = o.m_ambient;
    if (s & ATTR_DIFFUSE) m_diffuse = o.m_diffuse;
    if (s & ATTR_SPECULAR) m_specular = o.m_specular;
    if (s & ATTR_EMISSIVE) m_emissive = o.m_emissive;
    if (s & ATTR_SHININESS) m_shininess = o.m_shininess;
    if (s & ATTR_LIGHTING) m_lighting = o.m_lighting;
    if (s & ATTR_TWO_SIDED) m_twoSided = o.m_twoSided;
    // Mode and switch share one bit and must travel together, or a mode could arrive without being
    // turned on.
    if (s & ATTR_BLENDING) { m_blending = o.m_blending; m_blendOn = o.m_blendOn; }
    if (s & ATTR_DEPTH_TEST) m_depthTest = o.m_depthTest;
    if (s & ATTR_DEPTH_FUNC) m_depthFunc = o.m_depthFunc;
    if (s & ATTR_DEPTH_WRITE) m_depthWrite = o.m_depthWrite;
    if (s & ATTR_ALPHA_TEST) { m_alphaFunc = o.m_alphaFunc; m_alphaRef = o.m_alphaRef; }
    if (s & ATTR_FACE_MODE) m_faceMode = o.m_faceMode;
    if (s & ATTR_LINE_WIDTH) m_lineWidth = o.m_lineWidth;
    if (s & ATTR_POINT_SIZE) m_pointSize = o.m_pointSize;
    if (s & ATTR_LINE_STIPPLE) { m_stippleFactor = o.m_stippleFactor; m_stipple = o.m_stipple; }
    if (s & ATTR_POLYGON_OFFSET) { m_offsetOn = o.m_offsetOn; m_offsetFactor = o.m_offsetFactor; m_offsetUnits = o.m_offsetUnits; }
    if (s & ATTR_CLIP_PLANES) { m_clipOn = o.m_clipOn; m_clipFill = o.m_clipFill; m_clipPlanes = o.m_clipPlanes; }
    if (s & ATTR_SHADER) m_shader = o.m_shader;
    // Replaces the whole map instead of merging by unit: with units 0 and 1 here and only unit 0
    // in o, unit 1 is gone. The texture states are then shared with o.
    if (s & ATTR_TEXTURE) m_textures = o.m_textures;
    m_set |= s;
    changed();
}

bool CStateSet::SameAs(const CStateSet &o) const
{
    // Values are compared even where their bit is off, so sets that differ only in an unset
    // attribute count as different. The version is left out.
    if (m_set != o.m_set || m_ambient != o.m_ambient || m_diffuse != o.m_diffuse || m_specular != o.m_specular ||
        m_emissive != o.m_emissive || m_shininess != o.m_shininess || m_lighting != o.m_lighting ||
        m_twoSided != o.m_twoSided || m_blending != o.m_blending || m_blendOn != o.m_blendOn ||
        m_depthTest != o.m_depthTest || m_depthFunc != o.m_depthFunc || m_depthWrite != o.m_depthWrite ||
        m_alphaFunc != o.m_alphaFunc || m_alphaRef != o.m_alphaRef || m_faceMode != o.m_faceMode ||
        m_lineWidth != o.m_lineWidth || m_pointSize != o.m_pointSize || m_stippleFactor != o.m_stippleFactor ||
        m_stipple != o.m_stipple || m_offsetOn != o.m_offsetOn || m_offsetFactor != o.m_offsetFactor ||
        m_offsetUnits != o.m_offsetUnits || m_clipOn != o.m_clipOn || m_clipFill != o.m_clipFill ||
        !(m_clipPlanes == o.m_clipPlanes) || m_shader != o.m_shader || m_textures.size() != o.m_textures.size())
        return false;
    // Checking one direction is enough: the sizes are equal, so finding each of these units in o
    // means o has no others.
    for (const auto &kv : m_textures) {
        const CTextureState *t = o.GetTextureState(kv.first);
        if (!t || t->GetTexture() != kv.second->GetTexture() || t->IsUseTransform() != kv.second->IsUseTransform() ||
            !(t->GetTransform() == kv.second->GetTransform()))
            return false;
    }
    return true;
}

bool CStateSet::IsTransparent() const
{
    // A blend mode counts only while blending is switched on. Modes other than alpha and add count
    // as opaque, and the alpha of the colours plays no part.
    if (!m_blendOn) return false;
    return m_blending == BLEND_ALPHA || m_blending == BLEND_ADD;
}

} // namespace vgx
