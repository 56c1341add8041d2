#pragma once
#include <vgx/CStateSet.h>

#include <cstdint>
#include <cstring>

namespace vgx {

// A state set resolved for one draw: the renderable's set with the node
// sets on its path applied over it (nearest node last).
struct RState {
    float ambient[4], diffuse[4], specular[4], emissive[4];
    float shininess;
    float alphaRef;
    float lineWidth, pointSize;
    float offsetFactor, offsetUnits;
    float clip[CStateSet::kMaxClipPlanes][4];
    int32_t clipCount;
    int32_t blendMode;
    int32_t depthFunc;
    int32_t alphaFunc;
    int32_t faceMode;
    int32_t stippleFactor;
    uint16_t stipple;
    uint8_t lighting, twoSided, blend, depthTest, depthWrite, offset, clipFill, vertexColor;
    const void *texture; // CTextureState in use, or null
    const void *shader;

    RState() { std::memset(static_cast<void *>(this), 0, sizeof(*this)); }
    void Reset();
    // Takes the attributes of mask from the set.
    void Apply(const CStateSet &s, uint32_t mask);
    uint64_t Hash() const;
    bool IsTransparent() const { return blend && (blendMode == BLEND_ALPHA || blendMode == BLEND_ADD); }
    // Drawn after the model (always on top, or shows hidden parts).
    bool IsOverlay() const { return !depthTest || depthFunc == CMP_ALWAYS || depthFunc == CMP_GREATER; }
};

} // namespace vgx
